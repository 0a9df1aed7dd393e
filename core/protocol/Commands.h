#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "Result.h"
#include "SettingTable.h"
#include "TransferReport.h"

// The mixer's write vocabulary: every setting of an output, an input or the
// system turned into the command bodies that set it, in the order the mixer
// expects them. Each builder checks its record first and hands nothing to
// the channel when a value lies outside its list; the mode goes through to
// SendCommand unchanged, so the same bodies are sent and exported.
namespace Commands {

// The label as it goes into an ",L=" body: "<" and ">" are left out so that no
// label can end the command early or open another, and a text of exactly
// nine characters gets one trailing blank, as the mixer expects it.
QByteArray NameText(const QByteArray &name);

// The paging microphone attenuation as the system settings send it; the
// read-back of an early mixer sends it on its own as well, after
// CheckPMAttenuation() passed.
QByteArray PMAttenuationBody(const SystemSettings &system);
Result CheckPMAttenuation(const SystemSettings &system);

// Whether every value of the record that goes on the wire is an entry of
// its list (see Choices.h); the failure names the output, input or setting
// and the value. Switches and bit sets need no check: every value of theirs
// has a body.
Result CheckOutput(const DeviceConfig &config, int position);
Result CheckInput(const DeviceConfig &config, int position);
Result CheckSystem(const DeviceConfig &config);

// The bodies that must reach the mixer together to set one setting, in the
// order they go out. Most units are one body: a name, a source, a level, one
// microphone's enable or priority, one line's enable, an EQ band, a switch,
// one system value. Two kinds are pairs:
// - a priority input of "None" is line 1 given the priority and then taken
//   away ("L1,TV", "L1,TO"): the mixer has no command for no priority input;
// - a group's membership is the clear of all eight zones and then the list
//   of members (",ZR12345678", ",ZA..."), since ",ZA" only ever adds zones;
//   a group without members has the clear alone.
// Send All, the partial sends, the export and Send Changes all send units
// made here, so no body is written in a second place.
struct CommandUnit
{
    QByteArrayList Bodies;
    // False for what an early mixer (1.04 and below) cannot report back: the
    // names, the microphone gates and the paging microphone attenuation.
    bool EarlyMixerReports = true;
    // The setting as the user knows it, in the words of the listing of a
    // configuration: "Zone 3 Level", "Input 2 Name", "Zone 1 Mic input 2",
    // and without a section for the system settings: "Mic gate 3".
    QString Name;

    bool operator==(const CommandUnit &) const = default;
};

// The units of a zone or group (output position 0-11), an input (0-7), the
// system settings, or any part. They are built without the checks below:
// a value outside its list gives a body the mixer would not take (an empty
// EQ text, say), which never equals a body of a value inside it. A
// position outside its range gives no unit.
QList<CommandUnit> OutputUnits(const DeviceConfig &config, int position);
QList<CommandUnit> InputUnits(const DeviceConfig &config, int position);
QList<CommandUnit> SystemUnits(const DeviceConfig &config);
QList<CommandUnit> PartUnits(const DeviceConfig &config, const ConfigPart &part);
// Makes unit `unit` (an index into PartUnits(config, part), whose layout
// does not depend on the values) of `to` what it is in `from`, leaving every
// other unit of `to` as it was: after a send of that unit alone the mixer
// holds it so.
void CopyUnit(const DeviceConfig &from, DeviceConfig &to, const ConfigPart &part, qsizetype unit);
// The index among PartUnits(any, part) of the setting named `setting`
// without its part ("Level", "Mic input 2", "Mic gate 3"); -1 when the part
// has no such setting.
int SettingIndex(const ConfigPart &part, const QString &setting);
// The other way round: "Level" for the setting `setting` of `part`.
QString SettingName(const ConfigPart &part, int setting);
// The setting of the table (SettingTable.h) that unit `unit` of the part
// sets; nothing outside the part's units.
const SettingTable::Setting *UnitSetting(const ConfigPart &part, int unit);
// The other way round: the indexes among PartUnits() of the units that set
// `setting`, in the order they go out (four for a zone's mic enables).
QList<int> SettingUnits(const SettingTable::Setting &setting);
// The bodies of `units` one after another.
QByteArrayList Bodies(const QList<CommandUnit> &units);

// Whether the mixer, reporting `reported`, holds the name `name`: the text
// the builders send for the one (without "<" and ">", with the blank after
// nine characters) is the text they would send for the other. The one rule
// for names, which the mixer state keeps by comparing bodies.
bool NameHeld(const QByteArray &name, const QByteArray &reported);
// `pages` with each name that the mixer holds as `mixer` reports it put as
// the mixer has it, so that a comparison of the two sees no difference
// there. Names the mixer does not hold are left as the pages have them.
DeviceConfig AsMixerHolds(const DeviceConfig &pages, const DeviceConfig &mixer);

// CheckOutput, CheckInput or CheckSystem, as the part asks.
Result CheckPart(const DeviceConfig &config, const ConfigPart &part);
// Checks the whole part, then hands the bodies of `units` (units of that
// part) to the channel; nothing when the check fails.
Result SendPartUnits(CommandChannel &channel, const DeviceConfig &config, const ConfigPart &part,
                     const QList<CommandUnit> &units, SendMode mode);

// Zone or group at output position 0-11: 22 to 28 bodies.
Result SendOutputCommands(CommandChannel &channel, const DeviceConfig &config, int position, SendMode mode);
// Line input at position 0-7: two bodies.
Result SendInputCommands(CommandChannel &channel, const DeviceConfig &config, int position, SendMode mode);
// The device-wide settings: nineteen bodies.
Result SendSystemCommands(CommandChannel &channel, const DeviceConfig &config, SendMode mode);

} // namespace Commands
