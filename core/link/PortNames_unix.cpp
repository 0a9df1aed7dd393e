// Where COM1-COM4 are not device names: each stands for a device the user
// chooses, kept in the settings.
#include "PortNames.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include "SettingValue.h"
#include "SettingsStore.h"

namespace {

// Each port's device through the one typed accessor: a value that is no
// text (a list, a number) costs that port alone its choice.
SettingValue<QString> DeviceKey(int number)
{
    return SettingValue<QString>(QStringLiteral("Devices/") + PortName(number));
}

} // namespace

QString PortDevice(int number)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return {};
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(number - 1);
    return DeviceKey(number).Read(SettingsStore()).value_or(fallback);
}

void SetPortDevice(int number, const QString &device)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return;
    QSettings store = SettingsStore();
    DeviceKey(number).Write(store, device);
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
