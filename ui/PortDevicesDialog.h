#pragma once

#include <memory>

#include <QDialog>
#include <QStringList>

#include "PortList.h"

class QComboBox;

namespace Ui {
class PortDevicesDialog;
}

// Lets the user say which device each of COM1 to COM4 stands for, picked
// from the serial ports the system reports, or typed as a path or as the
// network address of a serial device server; what is typed is kept as it is.
class PortDevicesDialog final : public QDialog
{
    Q_OBJECT

public:
    // `systemPorts` lists the ports to pick from: the system's own unless a
    // caller hands another.
    explicit PortDevicesDialog(QWidget *parent = nullptr,
                               const PortList::SystemPortLister &systemPorts = &PortList::SystemPorts);
    ~PortDevicesDialog() override;

    // One device per port, COM1 first.
    void SetDevices(const QStringList &devices);
    QStringList Devices() const;

private:
    // "/dev/ttyUSB0  (FT232R USB UART, FTDI, A50285BI)", with the system's
    // short name where nothing is known of the adapter ("/dev/ttyS0  (ttyS0)").
    static QString ItemText(const PortList::SystemPort &port);
    QList<QComboBox *> Combos() const;

    std::unique_ptr<Ui::PortDevicesDialog> m_ui;
};
