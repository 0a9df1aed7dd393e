#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "ConfigPart.h"
#include "Result.h"
#include "Transfers.h"

struct DeviceConfig;
struct SettingRef;
struct TransferReport;

// What the program tells the user once a transfer has ended, in the words
// the window and qvr1ctl both use. Nothing here changes what went on the
// line: every command of a transfer is sent whatever the mixer answers, and
// only afterwards are its replies counted (TransferReport) and judged.
namespace Outcome {

enum class Verdict
{
    Taken,      // none refused and at least one answered
    Cancelled,  // the user stopped it part way
    Refused,    // the mixer refused at least one command
    Unanswered, // the mixer answered none of them
    Failed,     // it did not reach the mixer, or could not run
    Lost,       // the line went during the transfer
};

struct TransferOutcome
{
    Verdict Kind = Verdict::Taken;
    // Success, or the failure with the message to show.
    Result Status;
    // One line for a status bar: what went well, what reached the mixer of
    // a cancelled transfer, or the failure's message.
    QString Words;
    // The settings the mixer refused or left unanswered, where the
    // transfer's configuration is known: what Send Again sends.
    QList<SettingRef> SendAgain;
    // Words in fewer characters where they are long ("Zone 3 sent: 2 of
    // 27 unanswered"); empty where Words is short enough.
    QString ShortWords;
};

// The settings of a transfer the mixer refused (a command of theirs got
// "!"), and those it did not take otherwise (no answer, a garbled one),
// in the order they went out. `sent` is the configuration sent.
struct SettingFaults
{
    QList<SettingRef> Refused;
    QList<SettingRef> Unanswered;
};
SettingFaults FaultsBySetting(const TransferReport &report, const DeviceConfig &sent);

// The settings by part, in the words of a listing: "Zone 2: Name, Source,
// Max level; Input 1: Gain". At most SettingPartsNamed parts are named,
// then "and 3 more parts".
inline constexpr int SettingPartsNamed = 6;
QString SettingsWords(const QList<SettingRef> &settings);

// How many refused commands a message names.
inline constexpr int RefusedNamed = 3;

// Judges a transfer from its report and its own result, in this order:
// commands that never reached the line, a cancel, a failure of the transfer
// itself (such as a refused key change, which keeps its own message), a
// refusal, no answer at all; what is left went through. A transfer of one
// command, or of one setting alone, is named by its title: "Set Defaults:
// the QVR-1 refused <SY,SD/>.", "Zone 3 Level sent".
// With `sentConfig`, the configuration the transfer sent, a refusal names the
// settings refused and those left unanswered ("The QVR-1 refused 2
// settings (3 of 27 commands): Zone 3: Level, Max level."), and SendAgain
// lists them.
TransferOutcome Judge(const TransferReport &report, const Result &ran, const DeviceConfig *sentConfig = nullptr);

// What a cancelled transfer left on the mixer, from its units: "Send All
// was cancelled after 42 of 345 commands: zones 1 and 2 were sent, zone 3 in
// part, the rest not."
QString CancelledWords(const TransferReport &report);

// Where the line was lost and what had reached the mixer by then: "The
// line to the QVR-1 was lost at command 61 of 345 (<Z3.MU,L40/>) on COM1
// (/dev/ttyUSB0): zones 1 and 2 were sent, the rest not."
QString LostWords(const TransferReport &report);

// Commands the line did not take: the mixer cannot have them. `sent` went
// to the line, of `total` the transfer has.
QString UnwrittenMessage(const QString &title, int unwritten, int sent, int total);

// "3 settings could not be read: Zone 1 Mic input 1, Zone 1 Mic priority 1
// and Power up mode." Empty for none; at most NotReadNamed are named.
inline constexpr int NotReadNamed = 5;
QString NotReadWords(const QList<SettingRef> &settings);

// The parts as one phrase, neighbours of a kind together: "zones 1 to 8
// and groups 1 to 4", "zone 3", "the system settings".
QString PartsWords(const QList<ConfigPart> &parts);
// What the window asks before a transfer that changes what the mixer
// holds beyond the pages' settings (Reset QVR1, Set Defaults), in the words
// of what the command does there; empty for a transfer that asks nothing.
QString QuestionBefore(Transfers::Kind kind);

// "QVR-1 version 1.05"
QString VersionWords(const QByteArray &version);

// "Read QVR1: 239 queries answered." for a complete read-back.
QString ReadBackWords(const QString &title, int answered, int sent);

} // namespace Outcome
