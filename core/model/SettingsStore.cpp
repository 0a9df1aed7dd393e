#include "SettingsStore.h"

QSettings SettingsStore()
{
#ifdef Q_OS_WIN
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Marlo Electronics Ltd\\QVR1 Config"), QSettings::NativeFormat);
#else
    return QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
#endif
}
