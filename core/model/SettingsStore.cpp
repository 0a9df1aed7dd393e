#include "SettingsStore.h"

#include <QStandardPaths>

QString DataFolder()
{
    // What AppDataLocation gives a program of that organisation and name
    // (on Windows under the local rather than the roaming profile: nothing
    // here needs to follow the user to other computers).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
           + SettingsOrganisation + QLatin1Char('/') + SettingsApplication;
}
