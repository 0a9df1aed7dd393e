#pragma once

#include <functional>

#include <QString>

#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "Result.h"

class MixerState;
struct ConfigPart;
struct TransferReport;

// What the buttons that write to the mixer send. Every transfer checks all
// the values it is about to send before its first command, so a value with
// no text on the wire stops it with nothing sent rather than half-way.
// A cancel request on the channel ends a transfer after the exchange under
// way; the failure then says how far it got.
//
// Each takes an optional `report`, filled with what became of every unit
// (each output, input, the system settings, a single command) on the line:
// how many of its commands went out and how the mixer took them.
namespace Transfers {

inline constexpr int PauseAfterUnitMs = 500;  // after each output and input of Send All

// Zones 1-8, groups 1-4, inputs 1-8, each followed by the pause, then the
// system settings. In ModeRecord nothing pauses: that is the export.
Result SendAll(CommandChannel &channel, const DeviceConfig &config, SendMode mode = ModeSend,
               TransferReport *report = nullptr);
// Only what the mixer is not known to hold, in Send All's order: for each
// part the units in which `config` differs from `known` (the whole part when
// it is unknown), each zone, group and input that sent anything followed by
// Send All's pause. Every value of a part that sends is checked, as for any
// send of that part. With nothing to send it sends nothing and succeeds
// (Plan() then counts 0 commands).
Result SendChanges(CommandChannel &channel, const DeviceConfig &config, const MixerState &known,
                   TransferReport *report = nullptr);
// One setting of a part on its own, as a live edit sends it: the bodies of
// unit `unit` of Commands::PartUnits(config, part) and nothing else, with no
// pause. Every value of the part is checked first, as for any send of it.
// The title and the one unit of the report are the setting's name ("Zone 3
// Level"); the unit carries its index.
Result SendUnit(CommandChannel &channel, const DeviceConfig &config, const ConfigPart &part, int unit,
                TransferReport *report = nullptr);
// The partial sends: one body after another, no pauses.
Result SendOutput(CommandChannel &channel, const DeviceConfig &config, int position, TransferReport *report = nullptr);
Result SendAllOutputs(CommandChannel &channel, const DeviceConfig &config, TransferReport *report = nullptr);
Result SendInput(CommandChannel &channel, const DeviceConfig &config, int position, TransferReport *report = nullptr);
Result SendAllInputs(CommandChannel &channel, const DeviceConfig &config, TransferReport *report = nullptr);
Result SendSystem(CommandChannel &channel, const DeviceConfig &config, TransferReport *report = nullptr);
// The mixer stores its present settings as the ones it loads at power-up
// in "Default" mode.
Result SetDefaults(CommandChannel &channel, TransferReport *report = nullptr);
Result ResetMixer(CommandChannel &channel, TransferReport *report = nullptr);
// Sends "SY,K" with both keys when CheckKeys() passes, and nothing
// otherwise. The log and the receive buffer get the command and the reply
// with the key digits hidden (MaskKeys). A reply holding "!" fails with
// "The QVR-1 refused the installer key change." and that masked reply.
Result SendKey(CommandChannel &channel, const QString &oldKey, const QString &newKey, const QString &repeatKey,
               TransferReport *report = nullptr);


// What a transfer will do on the line, found by running it against a line
// with no mixer in virtual time: the commands it sends and the time the
// line's timing rules give it. `Check` fails (with Commands 0) when the
// transfer would refuse to start.
struct TransferPlan
{
    Result Check;
    int Commands = 0;
    qint64 BudgetMs = 0;
};

TransferPlan Plan(const LineJob &transfer);

} // namespace Transfers
