#include "SettingsStore.h"

#include <QStandardPaths>

namespace {

const QString Organisation = QStringLiteral("Marlo Electronics Ltd");
const QString Application = QStringLiteral("QVR1 Config");

} // namespace

QString SettingsOrganisation()
{
    return Organisation;
}

QString SettingsApplication()
{
    return Application;
}

QSettings SettingsStore()
{
#ifdef Q_OS_WIN
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\") + Organisation + QLatin1Char('\\') + Application,
                     QSettings::NativeFormat);
#else
    return QSettings(Organisation, Application);
#endif
}

QString DataFolder()
{
    // What AppDataLocation gives a program of that organisation and name
    // (on Windows under the local rather than the roaming profile: nothing
    // here needs to follow the user to other computers).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + Organisation
           + QLatin1Char('/') + Application;
}
