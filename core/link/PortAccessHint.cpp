#include "PortAccessHint.h"

QString PortAccessHint(const QString &reason)
{
    return PortAccessHint(reason, UserOutsideDialout());
}

QString PortAccessHint(const QString &reason, bool outsideDialout)
{
    // Qt says "Permission denied" when the device itself cannot be opened and
    // "Permission error while locking the device" when its lock file cannot
    // be made (a lock another program holds is told as such by SerialCom
    // before it gets here). Windows says "Access is denied." for a port
    // another program holds, which no group membership cures, so that gets
    // no hint.
    if (!outsideDialout || !reason.contains(QLatin1String("permission"), Qt::CaseInsensitive))
        return {};
    return QStringLiteral(
        "the user may need to be in the dialout group (sudo adduser $USER dialout, then log in again)");
}
