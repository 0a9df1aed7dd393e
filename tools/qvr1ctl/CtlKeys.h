#pragma once

#include <QList>
#include <QStringList>

#include "CtlJson.h"
#include "DeviceConfig.h"
#include "TransferReport.h"

// The settings of a configuration by their script keys ("zone3.level"), as
// qvr1ctl's JSON names them.
namespace CtlKeys {

// Every setting of `config`, with its value as the Overview shows it and
// the number the file stores.
QList<CtlJsonReport::Setting> Settings(const DeviceConfig &config);

// The settings in which `mixer` differs from `file`; with `earlyMixer`
// what an early mixer cannot report is left out.
QList<CtlJsonReport::Difference> Differences(const DeviceConfig &file, const DeviceConfig &mixer,
                                             bool earlyMixer = false);

// The keys of the settings a read could not establish.
QStringList Keys(const QList<SettingRef> &settings);

} // namespace CtlKeys
