#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "DeviceConfig.h"

// Edit > Copy Zone Settings To...: settings of one zone or group given to
// other zones and groups, so that a row of like rooms is set up once.
namespace CopySettings {

// A setting one output can give another: its key, as in the setting keys
// without the part ("level", "max_level"), and its words ("Max level").
struct Setting
{
    QString Key;
    QString Words;
};

// The settings output `position` (0-11) has, in the order of the pages:
// a group has no maximum or minimum level, EQ or page trigger, and only
// zones 1 and 2 have the output type; only groups have members.
QList<Setting> Settings(int position);
// What is copied unless the user says otherwise: every setting but the name.
QStringList DefaultKeys(int position);

// Gives each output of `targets` the settings named by `keys` that output
// `from` has: a setting the target lacks is left out there, and so is
// `from` itself among the targets. The limits rules of the pages then hold
// on each target: a limit copied without its partner moves as if picked on
// the page, the level stays between the limits, and a microphone's
// priority stays off where it is not enabled.
void Copy(DeviceConfig &config, int from, const QList<int> &targets, const QStringList &keys);

} // namespace CopySettings
