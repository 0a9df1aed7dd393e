#pragma once

#include <QString>
#include <QStringList>

class QSerialPortInfo;

// The ports the program offers are COM1 to COM4. On Windows those are the
// devices themselves, unless the user points one of them at a serial device
// server's network address; elsewhere each stands for a device path or a
// network address that the user keeps in the settings ("Devices/COM1" ...
// "Devices/COM4", by default /dev/ttyS0 ... /dev/ttyS3). What differs per
// platform is in PortNames_unix.cpp and PortNames_win.cpp.
constexpr int FirstPortNumber = 1;
constexpr int LastPortNumber = 4;

// The name "COMn" that the Port menu and the messages show.
QString PortName(int number);
// The device that port `number` (1-4) opens; empty for any other number.
QString PortDevice(int number);
// Points port `number` at `device`. Where COMn is the device itself, only a
// network address is kept, and any other text makes COMn the port itself
// again. Does nothing for a number outside 1-4.
void SetPortDevice(int number, const QString &device);
// Whether the user takes port `number` (1-4) as a fast line, whose reads
// end with the mixer's reply ("FastLine/COM1" ... in the settings; off by
// default and for any other number).
bool PortFastLine(int number);
void SetPortFastLine(int number, bool fast);
// The devices of COM1 to COM4, COM1 first.
QStringList AssignedDevices();
// 1-4 for "COM1" ... "COM4" (any letter case), otherwise 0.
int PortNumberFromName(const QString &name);

// True where COM1-COM4 are the system's own port names (Windows): the only
// other device to choose for them is a network address, and a port the
// system lists under another name cannot be put on one of them.
bool PortNamesAreDevices();

// What opens a port the system lists: its path, or its name where the
// system's location is not something a program opens by name.
QString SystemPortDevice(const QSerialPortInfo &info);
// One text for every name of one serial device: the path a link leads to
// where there are links, the name in one letter case where case does not
// count.
QString SerialDeviceKey(const QString &device);
