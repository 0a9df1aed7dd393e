#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "SettingsStorePlatform.h"

namespace SettingsStorePlatform {

QSettings Open()
{
    return QSettings(SettingsOrganisation(), SettingsApplication());
}

QString Problem(const QSettings &store)
{
    const QString path = store.fileName();
    QFile file(path);
    if (!QFileInfo::exists(path))
        return QString();
    // Never more than a settings file can hold: anything larger is no
    // file of this program's.
    constexpr qint64 Largest = 1024 * 1024;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > Largest
        || !IniTextReadsWhole(file.readAll()) || store.status() != QSettings::NoError)
        return UnreadableStoreMessage(path);
    return QString();
}

QString DataHome(QString *why)
{
    // XDG_DATA_HOME, when set to a full path, is the user's own choice;
    // otherwise the data location lies in the home folder, and without one
    // QStandardPaths would put it under the root of the file system.
    const QString chosen = qEnvironmentVariable("XDG_DATA_HOME");
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(chosen)
        && (home.isEmpty() || !QDir::isAbsolutePath(home) || QDir::cleanPath(home) == QLatin1String("/")
            || !QFileInfo(home).isDir())) {
        if (why)
            *why = home.isEmpty() ? QStringLiteral("there is no home folder (HOME is not set)")
                                  : QStringLiteral("there is no home folder (HOME is %1)").arg(home);
        return QString();
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace SettingsStorePlatform
