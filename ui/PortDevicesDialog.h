#pragma once

#include <memory>

#include <QDialog>
#include <QStringList>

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
    explicit PortDevicesDialog(QWidget *parent = nullptr);
    ~PortDevicesDialog() override;

    // One device per port, COM1 first.
    void SetDevices(const QStringList &devices);
    QStringList Devices() const;

private:
    QList<QComboBox *> Combos() const;

    std::unique_ptr<Ui::PortDevicesDialog> m_ui;
};
