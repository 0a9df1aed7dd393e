#include "PortLock.h"

std::optional<qint64> PortLockHolder(const QString &)
{
    // Windows holds a COM port exclusively and keeps no lock files.
    return std::nullopt;
}
