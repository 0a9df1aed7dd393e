#include "SettingsStore.h"

QSettings SettingsStore()
{
    return QSettings(SettingsOrganisation(), SettingsApplication());
}
