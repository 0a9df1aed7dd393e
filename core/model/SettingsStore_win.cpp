#include "SettingsStore.h"

#include <QStandardPaths>

#include "SettingsStorePlatform.h"

namespace SettingsStorePlatform {

namespace {

QString RegistryKey()
{
    // Directly under the root, where the program has always kept it.
    return QStringLiteral("HKEY_CURRENT_USER\\") + SettingsOrganisation() + QLatin1Char('\\') + SettingsApplication();
}

} // namespace

QSettings Open()
{
    return QSettings(RegistryKey(), QSettings::NativeFormat);
}

QString Problem(const QSettings &store)
{
    // The registry parses nothing; a key that cannot be opened is the one
    // thing that keeps it from being read.
    return store.status() == QSettings::NoError ? QString() : UnreadableStoreMessage(RegistryKey());
}

QString DataHome(QString *why)
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty() && why)
        *why = QStringLiteral("there is no per-user data folder");
    return location;
}

} // namespace SettingsStorePlatform
