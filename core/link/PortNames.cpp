/*
 * Turns port numbers into COMn names and back, and keeps each port's fast-line flag in the
 * settings under that name.
 */
#include "PortNames.h"

#include <QSettings>

#include "SettingsStore.h"

QString PortName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

QStringList AssignedDevices()
{
    QStringList devices;
    for (int number = FirstPortNumber; number <= LastPortNumber; ++number)
        devices << PortDevice(number);
    return devices;
}

int PortNumberFromName(const QString &name)
{
    for (int number = FirstPortNumber; number <= LastPortNumber; ++number) {
        // The whole name must match, so "COM10" gives 0 rather than 1.
        if (name.compare(PortName(number), Qt::CaseInsensitive) == 0)
            return number;
    }
    return 0;
}

namespace {

QString FastLineKey(int number)
{
    return QStringLiteral("FastLine/") + PortName(number);
}

} // namespace

bool PortFastLine(int number)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return false;
    return SettingsStore().value(FastLineKey(number), false).toBool();
}

void SetPortFastLine(int number, bool fast)
{
    // A number such as 5 stops here, so no key outside COM1 to COM4 is ever written.
    if (number < FirstPortNumber || number > LastPortNumber)
        return;
    SettingsStore().setValue(FastLineKey(number), fast);
}
