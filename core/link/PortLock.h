#pragma once

#include <optional>

#include <QString>

// Who else holds a serial device: the process id that its lock file names
// (the lock Qt and other serial programs take beside the device), when that
// process still runs. Nothing where there is no such lock or no such
// process, and on systems without lock files.
std::optional<qint64> PortLockHolder(const QString &device);

// The reason an open gives for a device another program holds: "in use by
// another program (process 1234)", or without the process id when no lock
// file names one.
QString InUseReason(std::optional<qint64> holder);
// Whether an open's reason is one of those.
bool IsInUseReason(const QString &reason);

// How the user is told of a port that did not open: "COM1 (/dev/ttyUSB0)
// is in use by another program (process 1234)" for a port another program
// holds, otherwise "COM1 (/dev/ttyUSB0): cannot open: <reason>" with the
// dialout hint where it helps (PortAccessHint).
QString PortFailureText(const QString &port, const QString &reason);
