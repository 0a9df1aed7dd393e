#include "PortLock.h"

#include <cerrno>

#include <signal.h>

#include <QDir>
#include <QFile>

std::optional<qint64> PortLockHolder(const QString &device)
{
    // "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3, in one
    // of the places serial programs keep their locks.
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QStringList places{QStringLiteral("/var/lock"),
                             QStringLiteral("/run/lock"),
                             QStringLiteral("/var/spool/locks"),
                             QStringLiteral("/var/spool/uucp"),
                             QStringLiteral("/tmp"),
                             QStringLiteral("/var/tmp"),
                             QDir::tempPath()};
    for (const QString &place : places) {
        QFile lock(place + QStringLiteral("/LCK..") + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        // The process id comes first, as text (or as a binary int from
        // some old programs, which this does not read).
        bool ok = false;
        const qint64 pid = lock.readLine(32).trimmed().toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        // A process we may not signal still runs.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            return pid;
    }
    return std::nullopt;
}
