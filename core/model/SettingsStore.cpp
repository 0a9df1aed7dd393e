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

QString DataFolder()
{
    // What AppDataLocation gives a program of that organisation and name
    // (on Windows under the local rather than the roaming profile: nothing
    // here needs to follow the user to other computers).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
           + SettingsOrganisation() + QLatin1Char('/') + SettingsApplication();
}
