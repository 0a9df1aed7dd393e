// What the serial port needs on Windows, where COM1-COM4 are the devices.
#include "SerialCom.h"

#include <QSerialPort>

#include "PortNames.h"

QString PortDevice(int number)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return {};
    return PortName(number);
}

void SetPortDevice(int, const QString &)
{
}

void SerialCom::WaitTransmitted(QSerialPort &)
{
    // A write on Windows completes only when the bytes have gone out.
}
