// How a write waits for the line where the driver takes the bytes at once.
#include "SerialCom.h"

#include <termios.h>

#include <QSerialPort>

void SerialCom::WaitTransmitted(QSerialPort &port)
{
    // The driver takes the bytes at once; the mixer's pauses are counted
    // from the moment the last character has left, as on Windows, where a
    // write returns only then.
    const int fd = static_cast<int>(port.handle());
    if (fd >= 0)
        ::tcdrain(fd);
}
