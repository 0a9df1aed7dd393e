#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "ConfigPart.h"
#include "DeviceConfig.h"
#include "Result.h"

// Every setting of the configuration, described once: its part, the member
// of DeviceConfig that stores it, its list or kind, the words it is shown
// with, its key for scripts and whether an early mixer reports it. The
// listing and comparison of configurations, the command builders' checks and
// unit names, the mixer state and qvr1ctl all walk this table.
//
// A key is the part ("zone1" ... "zone8", "group1" ... "group4", "input1" ...
// "input8", "system"), a full stop and the setting in lower case with
// underscores: "zone3.level", "group2.members", "system.power_up_mode".
// Keys are read by scripts (JSON, get and set): once published, a key stays.

// Which setting of its part an entry is; the same field of two parts (the
// level of zone 3 and of group 1) has the same value.
enum class SettingField
{
    Name,
    OutputType,
    Source,
    Level,
    MaxLevel,
    MinLevel,
    MicEnables,
    MicPriorities,
    LineEnables,
    PriorityInput,
    PageTrigger,
    Treble,
    Mid,
    Bass,
    Members,
    Enabled,
    Gain,
    PagingMicOffset,
    AccessContacts,
    PMPriorityHold,
    PMPriorityRelease,
    PMPriorityAttenuation,
    MicGates,
    MicPriorityHold,
    MicPriorityRelease,
    MicPriorityAttenuation,
    LinePriorityHold,
    LinePriorityRelease,
    MuteContacts,
    EMLevel,
    EMSource,
    ZoneOffset,
    PowerUpMode,
};

enum class SettingKind
{
    List,   // the index of an entry of Values
    Name,   // Latin-1 text of at most NameLength characters
    Switch, // a flag, shown as one of two words
    Bits,   // a bit set over Values: bit n is entry n ("Mic 1", "Zone 3")
};

// The most command units a part goes to the mixer in: a stereo-capable zone
// with its name, source, three levels, a unit per mic enable, mic priority
// and line enable, its priority input, EQ, page trigger and output type.
inline constexpr int MostPartUnits = 1 + 1 + 3 + 2 * MicCount + InputCount + 1 + 3 + 1 + 1;

namespace SettingTable {

struct Setting
{
    QString Key;     // "zone3.level"
    QString Section; // "Zone 3", "System": PartName(Part)
    QString Text;    // "Level", as listings and comparisons name it
    ConfigPart Part;
    SettingField Field = SettingField::Name;
    SettingKind Kind = SettingKind::List;
    // List: its entries (Choices.h); Bits: the names of its bits; Switch:
    // its two words, the one for false first; Name: none.
    const QStringList *Values = nullptr;
    // Put after a number of the list when it is shown: "dB", "s".
    QString Unit;
    // The list in the builders' messages: "levels", "EQ values".
    QString ListName;
    // Set for a bit set that goes to the mixer as one command unit per bit,
    // each named by this and the bit's number ("Mic input" 2); empty for a
    // setting that is one unit.
    QString BitUnitText;
    // False for what an early mixer (1.04 and below) cannot report: the
    // names, the microphone gates, the paging mic attenuation.
    bool EarlyMixerReports = true;

    // The stored value: a list index, a switch as 0 or 1, a bit set as its
    // integer. Names have GetName and SetName instead.
    std::function<qint32(const DeviceConfig &)> GetNumber;
    std::function<void(DeviceConfig &, qint32)> SetNumber;
    std::function<QByteArray(const DeviceConfig &)> GetName;
    std::function<void(DeviceConfig &, const QByteArray &)> SetName;
};

// Every setting the mixer has, in the order of the pages: zones, groups,
// inputs, system, and within a part the order of listings. A setting only
// some outputs have (stereo on zones 1 and 2; max and min level, EQ and page
// trigger on zones; members and enabled on groups) is there only for those.
const QList<Setting> &All();
// The settings of one part, in the same order; none for a part the mixer
// does not have.
QList<const Setting *> OfPart(const ConfigPart &part);

// The setting with that key, or nothing.
const Setting *Find(const QString &key);
// The setting `field` of `part`, or nothing when the part has no such field.
const Setting *Find(const ConfigPart &part, SettingField field);

// The key of a part: "zone3", "group1", "input5", "system".
QString PartKey(const ConfigPart &part);

// The value as listings and comparisons show it: "-20 dB", "MUTE",
// "Mic 1, Mic 3", "none", "Stereo", "yes", a name in quotes.
QString ValueText(const DeviceConfig &config, const Setting &setting);
// The stored number (list index, switch 0 or 1, bit set as an integer);
// nothing for a name, whose stored value is StoredName().
std::optional<qint32> StoredValue(const DeviceConfig &config, const Setting &setting);
QByteArray StoredName(const DeviceConfig &config, const Setting &setting);

// Whether `name` is one a name setting can hold: what can be typed into a
// name on the pages, Latin-1 with no control characters, at most
// NameLength of them. A mixer's reply that is no such name tells nothing.
bool IsName(const QByteArray &name);

// Sets the setting from a script's text: a list value as the pages show it
// ("-20", "MUTE", "+6", "Vox", "Input 3"), with or without its unit
// ("-20 dB"); a switch by one of its words ("Stereo", "yes"); a bit set as
// numbers with commas ("1,2,5"; empty or "none" for none); a name as given,
// Latin-1, no control characters, at most NameLength characters. A text not
// allowed fails with a message naming the key and the values allowed, and
// leaves `config` as it was.
Result Assign(DeviceConfig &config, const Setting &setting, const QString &text);
// The values Assign() takes, as its message gives them: "0 ... -61, MUTE",
// "Mono, Stereo", "numbers 1 to 4, with commas (1,3); empty for none".
QString AllowedValues(const Setting &setting);

// How many command units the setting goes to the mixer in, and the name of
// unit `unit` of them: "Level", or "Mic input 2" for a bit set that sends
// each bit on its own.
int UnitCount(const Setting &setting);
QString UnitText(const Setting &setting, int unit);

// Whether a list setting's stored value is an entry of its list; every
// other kind always is.
bool InList(const DeviceConfig &config, const Setting &setting);

// What an early mixer (1.04 and below) cannot report, in words for
// messages: "names, mic gates and paging mic attenuation".
QString EarlyMixerUnreported();

} // namespace SettingTable
