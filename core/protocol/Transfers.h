#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "Result.h"

class MixerState;
struct ConfigPart;
struct SettingRef;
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

inline constexpr int PauseAfterUnitMs = 500; // after each output and input of Send All

// Zones 1-8, groups 1-4, inputs 1-8, each followed by the pause, then the
// system settings. In ModeRecord nothing pauses: that is the export.
Result SendAll(CommandChannel &channel, const DeviceConfig &config, SendMode mode = ModeSend,
               TransferReport *report = nullptr);
// Only what the mixer is not known to hold, in Send All's order: for each
// part the units in which `config` differs from `known` (the whole part when
// it is unknown), with Send All's pause only where one kind of part (the
// zones and groups, the inputs, the system settings) gives way to the next. Every value of a part that sends is
// checked, as for any send of that part. With nothing to send it sends nothing and succeeds (Plan() then counts 0
// commands).
Result SendChanges(CommandChannel &channel, const DeviceConfig &config, const MixerState &known,
                   TransferReport *report = nullptr);
// The settings `settings` alone (Send Again: those the mixer refused or did
// not answer), sent as Send Changes sends what differs: part by part in
// Send All's order, each setting once, pausing where Send Changes does.
Result SendSettings(CommandChannel &channel, const DeviceConfig &config, const QList<SettingRef> &settings,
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

// `fastLine`: with the pacing of a fast line.
TransferPlan Plan(const LineJob &transfer, bool fastLine = false);

// Every transfer a user can start, in the window and in qvr1ctl, by the
// title its progress, its outcome and its boxes carry.
enum class Kind
{
    SendAll,
    SendChanges,
    SendAgain,
    SendOutput,
    SendAllOutputs,
    SendInput,
    SendAllInputs,
    SendSystem,
    SetDefaults,
    ResetMixer,
    SendKey,
    GetVersion,
    ReadQvr1,
    Compare,
    Verify,
    FindQvr1,
};

// Which parts of the configuration a transfer writes to the mixer.
enum class Touches
{
    Nothing,
    Everything,
    Outputs,
    Inputs,
    OneOutput,
    OneInput,
    System,
    // What differs from what the mixer is known to hold.
    Changes,
};

// A send of the configuration, or of the part at `position` (a zone,
// group or input) where it sends one.
using ConfigJob = Result (*)(CommandChannel &channel, const DeviceConfig &config, int position, TransferReport *report);

struct KindInfo
{
    Kind Which;
    const char *Title;
    // Null where the transfer needs more than the configuration (Send
    // Changes, Send Key) or is no send (the reads, Find QVR-1).
    ConfigJob Job;
    Touches Parts;
    // Once any of its commands went out, what the mixer holds is not known.
    bool ForgetsMixer;
};

const KindInfo &Info(Kind kind);
QString Title(Kind kind);
// The parts a send of `kind` writes; Send Changes lists every part it may.
QList<ConfigPart> PartsTouched(Kind kind, int position = 0);
// Runs `kind`'s job on `config`; one without a job sends nothing and fails.
Result Send(Kind kind, CommandChannel &channel, const DeviceConfig &config, int position = 0,
            TransferReport *report = nullptr);

} // namespace Transfers
