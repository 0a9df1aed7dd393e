#pragma once

#include <QSettings>
#include <QString>

// Points each of COM1-COM4 in `store` at a device that is not there, so that
// a window or a program under test opens nothing of the machine's. `pattern`
// gives the device, %1 standing for the port's number: by default a path
// that does not exist, or a name in the test's own folder.
inline void PointEveryPortNowhere(QSettings &store, const QString &pattern = QStringLiteral("/nonexistent/qvr-tty%1"))
{
    for (int n = 1; n <= 4; ++n)
        store.setValue(QStringLiteral("Devices/COM%1").arg(n), pattern.arg(n));
    store.sync();
}
