#include "PortNames.h"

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
        if (name.compare(PortName(number), Qt::CaseInsensitive) == 0)
            return number;
    }
    return 0;
}
