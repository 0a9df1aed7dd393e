// Where COM1-COM4 are the system's own ports, each of which the user may
// point at a serial device server on the network instead.
#include "PortNames.h"

#include <QSerialPortInfo>
#include <QSettings>

#include "SettingsStore.h"
#include "TcpPort.h"

namespace {

QString DeviceKey(int number)
{
    return QStringLiteral("Devices/") + PortName(number);
}

} // namespace

QString PortDevice(int number)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return {};
    // Only a network address is kept: any other text is the port itself.
    const QString kept = SettingsStore().value(DeviceKey(number)).toString().trimmed();
    return IsNetworkAddress(kept) ? kept : PortName(number);
}

void SetPortDevice(int number, const QString &device)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return;
    QSettings store = SettingsStore();
    if (IsNetworkAddress(device.trimmed()))
        store.setValue(DeviceKey(number), device.trimmed());
    else
        store.remove(DeviceKey(number));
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
