#pragma once

#include <QString>

// The ports the program offers are COM1 to COM4. On Windows those are the
// devices themselves; elsewhere each stands for a device path that the user
// keeps in the settings ("Devices/COM1" ... "Devices/COM4", by default
// /dev/ttyS0 ... /dev/ttyS3).
constexpr int FirstPortNumber = 1;
constexpr int LastPortNumber = 4;

// The name "COMn" that the Port menu and the messages show.
QString PortName(int number);
// The device that port `number` (1-4) opens; empty for any other number.
QString PortDevice(int number);
// Points port `number` at `device`. Does nothing where COMn is the device
// itself, or for a number outside 1-4.
void SetPortDevice(int number, const QString &device);
// 1-4 for "COM1" ... "COM4" (any letter case), otherwise 0.
int PortNumberFromName(const QString &name);
