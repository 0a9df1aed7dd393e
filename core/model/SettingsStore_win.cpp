#include "SettingsStore.h"

QSettings SettingsStore()
{
    // Directly under the root, where the program has always kept it.
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\") + SettingsOrganisation() + QLatin1Char('\\')
                         + SettingsApplication(),
                     QSettings::NativeFormat);
}
