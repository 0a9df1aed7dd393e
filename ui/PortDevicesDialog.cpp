/*
 * Fills four combo boxes, one for each COM port, and converts between them and a plain list of
 * device strings. The constructor stores the device itself as each item's data, beside the text
 * that describes it. SetDevices looks a device up by that data and Devices reads it back, so
 * callers never see the descriptions. Combos() gives the order that ties a list index to a box.
 */
#include "PortDevicesDialog.h"

#include <QComboBox>
#include <QLineEdit>

#include "PortNames.h"
#include "ui_PortDevicesDialog.h"

PortDevicesDialog::PortDevicesDialog(QWidget *parent, const PortList::SystemPortLister &systemPorts)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::PortDevicesDialog>())
{
    m_ui->setupUi(this);
    // An empty function is accepted as a lister and simply yields no ports.
    const QList<PortList::SystemPort> ports = systemPorts ? systemPorts() : QList<PortList::SystemPort>();
    const QList<QComboBox *> combos = Combos();
    for (int n = 0; n < combos.size(); ++n) {
        // Where COMn is the system's own port, it is that port or a network
        // address typed in: another port the system lists cannot be it.
        if (PortNamesAreDevices()) {
            combos.at(n)->addItem(PortName(FirstPortNumber + n), PortName(FirstPortNumber + n));
            continue;
        }
        for (const PortList::SystemPort &port : ports)
            combos.at(n)->addItem(ItemText(port), port.Device);
    }
}

PortDevicesDialog::~PortDevicesDialog() = default;

QString PortDevicesDialog::ItemText(const PortList::SystemPort &port)
{
    const QString adapter = PortList::AdapterText(port);
    return port.Device + QStringLiteral("  (") + (adapter.isEmpty() ? port.Name : adapter) + QLatin1Char(')');
}

QList<QComboBox *> PortDevicesDialog::Combos() const
{
    return {m_ui->Com1DeviceComboBox, m_ui->Com2DeviceComboBox, m_ui->Com3DeviceComboBox, m_ui->Com4DeviceComboBox};
}

void PortDevicesDialog::SetDevices(const QStringList &devices)
{
    const QList<QComboBox *> combos = Combos();
    for (int n = 0; n < combos.size(); ++n) {
        QComboBox *combo = combos.at(n);
        // A list with fewer than four entries is fine: value(n) gives an empty string past its
        // end.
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
        // findText() matches exactly, so "/dev/ttyS0  (ttyS0)" gives "/dev/ttyS0", while a
        // description the user has altered counts as typed text.
        const QString device = listed >= 0 ? combo->itemData(listed).toString() : combo->currentText();
        devices << device.trimmed();
    }
    return devices;
}
