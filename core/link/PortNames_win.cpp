// Where COM1-COM4 are the devices themselves.
#include "PortNames.h"

#include <QSerialPortInfo>

QString PortDevice(int number)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return {};
    return PortName(number);
}

void SetPortDevice(int, const QString &)
{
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
