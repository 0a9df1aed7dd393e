#include "PortDevicesDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSerialPortInfo>

#include "ui_PortDevicesDialog.h"

PortDevicesDialog::PortDevicesDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::PortDevicesDialog>())
{
    m_ui->setupUi(this);
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (QComboBox *combo : Combos()) {
        for (const QSerialPortInfo &port : ports) {
            const QString description = port.description().isEmpty() ? port.portName() : port.description();
            combo->addItem(port.systemLocation() + QStringLiteral("  (") + description + QLatin1Char(')'),
                           port.systemLocation());
        }
    }
}

PortDevicesDialog::~PortDevicesDialog() = default;

QList<QComboBox *> PortDevicesDialog::Combos() const
{
    return {m_ui->Com1DeviceComboBox, m_ui->Com2DeviceComboBox, m_ui->Com3DeviceComboBox,
            m_ui->Com4DeviceComboBox};
}

void PortDevicesDialog::SetDevices(const QStringList &devices)
{
    const QList<QComboBox *> combos = Combos();
    for (int n = 0; n < combos.size(); ++n) {
        QComboBox *combo = combos.at(n);
        const QString device = devices.value(n);
        const int known = combo->findData(device);
        if (known >= 0)
            combo->setCurrentIndex(known);
        else
            combo->setEditText(device);
    }
}

QStringList PortDevicesDialog::Devices() const
{
    QStringList devices;
    for (const QComboBox *combo : Combos()) {
        // A listed port shows its description beside the path; what counts
        // is the path itself.
        const int listed = combo->findText(combo->currentText());
        const QString device = listed >= 0 ? combo->itemData(listed).toString() : combo->currentText();
        devices << device.trimmed();
    }
    return devices;
}
