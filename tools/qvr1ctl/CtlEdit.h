#pragma once

#include <QString>
#include <QStringList>

#include "DeviceConfig.h"
#include "Result.h"

namespace SettingTable {
struct Setting;
}

// get and set: a configuration's settings read and changed by their keys
// ("zone3.level"), in the words of the pages, through the setting table.
namespace CtlEdit {

// The setting a script names by `key`; a failure, naming the key and the
// keys its part has (or the parts there are), when there is none.
Result Find(const QString &key, const SettingTable::Setting *&setting);

// The value of each key, as the Overview shows it, in the order asked.
Result Get(const DeviceConfig &config, const QStringList &keys, QStringList &values);

// Takes every KEY=VALUE into `config`; on the first that is wrong, a
// failure that names it and what it allows, and `config` is left as it was.
Result Set(DeviceConfig &config, const QStringList &assignments);

} // namespace CtlEdit
