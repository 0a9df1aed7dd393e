// Where COM1-COM4 are not device names: each stands for a device the user
// chooses, kept in the settings.
#include "PortNames.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include "SettingsStore.h"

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
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(number - 1);
    return SettingsStore().value(DeviceKey(number), fallback).toString();
}

void SetPortDevice(int number, const QString &device)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return;
    SettingsStore().setValue(DeviceKey(number), device);
}

bool PortNamesAreDevices()
{
    return false;
}

QString SystemPortDevice(const QSerialPortInfo &info)
{
    return info.systemLocation();
}

QString SerialDeviceKey(const QString &device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}
