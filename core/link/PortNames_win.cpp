// Where COM1-COM4 are the system's own ports, each of which the user may
// point at a serial device server on the network instead.
#include "PortNames.h"

#include <QSerialPortInfo>
#include <QSettings>

#include "SettingValue.h"
#include "SettingsStore.h"
#include "TcpPort.h"

namespace {

// Each port's device server through the one typed accessor, as on the
// systems where the ports stand for devices: a value that is no text costs
// that port alone its choice.
SettingValue<QString> DeviceKey(int number)
{
    return SettingValue<QString>(QStringLiteral("Devices/") + PortName(number));
}

} // namespace

QString PortDevice(int number)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return {};
    // Only a network address is kept: any other text is the port itself.
    const QString kept = DeviceKey(number).Read(SettingsStore()).value_or(QString()).trimmed();
    return IsNetworkAddress(kept) ? kept : PortName(number);
}

void SetPortDevice(int number, const QString &device)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return;
    QSettings store = SettingsStore();
    if (IsNetworkAddress(device.trimmed()))
        DeviceKey(number).Write(store, device.trimmed());
    else
        DeviceKey(number).Remove(store);
}

bool PortNamesAreDevices()
{
    return true;
}

QString SystemPortDevice(const QSerialPortInfo &info)
{
    // "COM5" opens it; the system location is "\\.\COM5".
    return info.portName();
}

QString SerialDeviceKey(const QString &device)
{
    return device.toUpper();
}
