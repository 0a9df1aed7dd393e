// How a write waits for the line on Windows.
#include "SerialCom.h"

#include <QSerialPort>

void SerialCom::WaitTransmitted(QSerialPort &)
{
    // A write on Windows completes only when the bytes have gone out.
}
