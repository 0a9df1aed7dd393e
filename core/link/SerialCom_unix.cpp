// What the serial port needs on systems where COM1-COM4 are not device names.
#include "SerialCom.h"

#include <termios.h>

#include <QSerialPort>
#include <QSettings>

#include "PortNames.h"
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

void SerialCom::WaitTransmitted(QSerialPort &port)
{
    // The driver takes the bytes at once; the mixer's pauses are counted
    // from the moment the last character has left, as on Windows, where a
    // write returns only then.
    const int fd = static_cast<int>(port.handle());
    if (fd >= 0)
        ::tcdrain(fd);
}
