/*
 * Sends a configuration, or parts of it, to the mixer and reports how each part fared. Most public
 * calls build a list of units, each with a label and a function that sends its commands, and hand
 * it to Run(), which records them all on a scratch channel before it sends any. SendKey() goes its
 * own way so that the keys are not recorded there. The table of kinds serves callers that know
 * only a Kind, and Plan() runs a job on a virtual clock to find its length.
 */
#include "Transfers.h"

#include <array>

#include <QList>

#include "Choices.h"
#include "Clock.h"
#include "Commands.h"
#include "InstallerKey.h"
#include "MixerState.h"
#include "Outcome.h"
#include "Secrets.h"
#include "SilentPort.h"
#include "TransferReport.h"

namespace Transfers {

namespace {

// One output, one input, the system settings or a single command: the parts
// a cancelled transfer is reported in.
struct Unit
{
    QString Label;
    // Run() calls it once to record and again for the caller's mode, so it must give the same
    // commands both times; the counts in the report rest on that.
    std::function<Result(CommandChannel &, SendMode)> Send;
    int PauseAfterMs = 0;
    std::optional<ConfigPart> Part;
    // The settings of the part it sends (indexes into PartUnits); empty for
    // the whole part.
    QList<int> Settings;
};

// The indexes are counted on a default config, so this rests on a part having the same number of
// settings whatever its values.
QList<int> AllSettings(const ConfigPart &part)
{
    QList<int> all;
    const qsizetype count = Commands::PartUnits(DeviceConfig(), part).size();
    for (int n = 0; n < count; ++n)
        all << n;
    return all;
}

// "Zone 3", "Input 2", "the system settings".
QString PartLabel(const ConfigPart &part)
{
    return PartPhrase(part);
}

// `config` is captured by reference and must outlive the unit; Run() uses its units only within
// the call. `position` counts from 0.
Unit OutputUnit(const DeviceConfig &config, int position, int pauseMs)
{
    return {PartLabel(ConfigPart::Output(position)),
            [&config, position](CommandChannel &c, SendMode mode) {
                return Commands::SendOutputCommands(c, config, position, mode);
            },
            pauseMs,
            ConfigPart::Output(position),
            {}};
}

Unit InputUnit(const DeviceConfig &config, int position, int pauseMs)
{
    return {PartLabel(ConfigPart::Input(position)),
            [&config, position](CommandChannel &c, SendMode mode) {
                return Commands::SendInputCommands(c, config, position, mode);
            },
            pauseMs,
            ConfigPart::Input(position),
            {}};
}

Unit SystemUnit(const DeviceConfig &config)
{
    return {PartLabel(ConfigPart::System()),
            [&config](CommandChannel &c, SendMode mode) { return Commands::SendSystemCommands(c, config, mode); },
            0,
            ConfigPart::System(),
            {}};
}

// There is no value to check, so the function always succeeds; how the mixer took the command
// shows only in the exchange results. Having no part, the unit gets no settings in the report.
Unit FixedUnit(const QByteArray &body)
{
    return {QString::fromLatin1(body),
            [body](CommandChannel &c, SendMode mode) {
                c.SendCommand(body, mode);
                return Result::Success();
            },
            0,
            std::nullopt,
            {}};
}

// Records on the scratch channel, sends unit after unit, then settles and counts. With ModeRecord
// it ends after recording on the caller's channel and leaves `report` untouched. A refused or
// unanswered command does not make the result a failure; it shows only in the report.
Result Run(CommandChannel &channel, const QString &title, const QList<Unit> &units, SendMode mode,
           TransferReport *report)
{
    // Record everything first: that checks every value of the whole transfer
    // before the first command goes out, and counts the commands of each unit
    // for the report of a cancel.
    VirtualClock scratchClock;
    SilentPort scratchPort(scratchClock);
    CommandChannel scratch(scratchPort, scratchClock);
    QList<int> counts;
    int total = 0;
    for (const Unit &unit : units) {
        // The scratch list grows across units, so a unit's count is the difference: sizes of 5 and
        // then 12 give counts of 5 and 7 and a total of 12.
        const qsizetype before = scratch.RecordedCommands().size();
        if (Result check = unit.Send(scratch, ModeRecord); !check)
            return check;
        counts << int(scratch.RecordedCommands().size() - before);
        total += counts.constLast();
    }

    if (mode == ModeRecord) {
        for (const Unit &unit : units) {
            if (Result recorded = unit.Send(channel, mode); !recorded)
                return recorded;
        }
        return Result::Success();
    }

    TransferReport ownReport;
    TransferReport &done = report ? *report : ownReport;
    done = TransferReport{};
    done.Title = title;
    // Every unit is listed before the first is sent, so a transfer that stops early still names
    // the units that never went.
    for (qsizetype n = 0; n < units.size(); ++n) {
        UnitReport unit;
        unit.Label = units.at(n).Label;
        unit.Part = units.at(n).Part;
        unit.Commands = counts.at(n);
        if (unit.Part)
            unit.Settings = units.at(n).Settings.isEmpty() ? AllSettings(*unit.Part) : units.at(n).Settings;
        done.Units << unit;
    }

    // A line lost in an earlier transfer is tried again: a port that is
    // still gone says so at the first command.
    channel.ResetLoss();
    // Read before the first command, because a lost port may no longer be open afterwards.
    const bool portOpen = channel.Port().IsOpen();
    // Exchange numbers and the unwritten count run on from earlier transfers, so both are measured
    // against their values here.
    const qint64 start = channel.ExchangeCount();
    const int unwrittenBefore = channel.UnwrittenCommands();
    QList<qint64> firsts;
    Result failed = Result::Success();
    for (qsizetype n = 0; n < units.size(); ++n) {
        // Noted before the test for a stop, so a unit that is never sent starts where the one
        // before it ended.
        firsts << channel.ExchangeCount();
        if (channel.IsCancelled() || channel.IsLost())
            break;
        if (Result sent = units.at(n).Send(channel, mode); !sent) {
            failed = sent;
            break;
        }
        channel.WaitMs(units.at(n).PauseAfterMs);
    }
    // Late frames still count for the commands they answer.
    channel.Settle();
    const qint64 end = channel.ExchangeCount();
    // Units never reached start at `end` and so get an empty range. With three units, firsts of
    // {10, 15} and an end of 15, the ranges are 10 to 15, 15 to 15 and 15 to 15.
    firsts.resize(units.size(), end);
    for (qsizetype n = 0; n < units.size(); ++n)
        CountExchanges(channel, firsts.at(n), n + 1 < units.size() ? firsts.at(n + 1) : end, done.Units[n]);

    const int sent = int(end - start);
    done.Unwritten = channel.UnwrittenCommands() - unwrittenBefore;
    // A port that was never open loses no line: nothing reached it.
    if (portOpen && channel.IsLost() && channel.LostAt() >= start) {
        done.Lost = true;
        // Counts from 1 within this transfer: a loss at exchange 12 of one that began at 10 is
        // command 3.
        done.LostAt = int(channel.LostAt() - start) + 1;
        done.LostCommand = channel.LostCommand();
        // Lost between units, the first command that got no answer is the
        // next one the transfer had.
        if (done.LostCommand.isEmpty())
            done.LostCommand = scratch.RecordedCommands().value(done.LostAt - 1);
        done.LostLine = channel.LostLine();
    }
    // A cancel that came after the last command had gone out is not reported as one, and a loss
    // takes precedence over a cancel.
    done.Cancelled = !done.Lost && channel.IsCancelled() && sent < total;
    // The report is complete by now, so each failure below leaves it usable. A failed unit comes
    // first, then loss, unwritten commands and cancel.
    if (!failed)
        return failed;
    // Nothing reads the mixer's replies to a write here, but a line that is
    // gone, or a command that never left the computer, is known: the user
    // must not be told it was sent.
    if (done.Lost)
        return Result::Failure(Outcome::LostWords(done));
    if (done.Unwritten > 0)
        return Result::Failure(Outcome::UnwrittenMessage(title, done.Unwritten, sent, total));
    if (done.Cancelled)
        return Result::Failure(Outcome::CancelledWords(done));
    return Result::Success();
}

} // namespace

// Outputs go first, then inputs, then the system settings, with a pause after each output and
// input. With ModeRecord the commands are recorded on `channel` and not sent.
Result SendAll(CommandChannel &channel, const DeviceConfig &config, SendMode mode, TransferReport *report)
{
    QList<Unit> units;
    for (int position = 0; position < OutputCount; ++position)
        units << OutputUnit(config, position, PauseAfterUnitMs);
    for (int position = 0; position < InputCount; ++position)
        units << InputUnit(config, position, PauseAfterUnitMs);
    units << SystemUnit(config);
    return Run(channel, Title(Kind::SendAll), units, mode, report);
}

namespace {

// The settings of each part that are to go, in Send All's order of parts,
// each part followed by Send All's pause but the last.
using PartSettings = std::function<QList<int>(const ConfigPart &)>;

// Builds one unit for each part that has settings to send. The indexes from `settingsOf` must lie
// within PartUnits() of the part, as they are used with at(). If no part has any, Run() gets an
// empty list and no command is sent.
Result SendPartSettings(CommandChannel &channel, const DeviceConfig &config, const QString &title,
                        const PartSettings &settingsOf, TransferReport *report)
{
    QList<Unit> units;
    for (const ConfigPart &part : MixerState::Parts()) {
        const QList<int> settings = settingsOf(part);
        if (settings.isEmpty())
            continue;
        const QList<Commands::CommandUnit> all = Commands::PartUnits(config, part);
        QList<Commands::CommandUnit> changes;
        for (const int n : settings)
            changes << all.at(n);
        // `changes` is captured by value because the list ends with this pass of the loop, before
        // Run() calls the function.
        units << Unit{PartLabel(part),
                      [&config, part, changes](CommandChannel &c, SendMode mode) {
                          return Commands::SendPartUnits(c, config, part, changes, mode);
                      },
                      0, part, settings};
    }
    // Send All Outputs and Send All Inputs go one part after another without
    // a pause; Send All's pause stays where the outputs end and the inputs
    // begin, and where the inputs end and the system settings begin. After
    // the last part nothing follows, so waiting would only delay the end.
    for (qsizetype n = 0; n + 1 < units.size(); ++n) {
        // For two outputs, one input and the system settings the pauses fall after the second
        // output and after the input. Each unit here has a part, so `Part` can be dereferenced
        // without a test.
        if (units.at(n).Part->Kind != units.at(n + 1).Part->Kind)
            units[n].PauseAfterMs = PauseAfterUnitMs;
    }
    return Run(channel, title, units, ModeSend, report);
}

} // namespace

Result SendChanges(CommandChannel &channel, const DeviceConfig &config, const MixerState &known, TransferReport *report)
{
    return SendPartSettings(
        channel, config, Title(Kind::SendChanges),
        [&config, &known](const ConfigPart &part) { return known.ChangedSettings(config, part); }, report);
}

Result SendSettings(CommandChannel &channel, const DeviceConfig &config, const QList<SettingRef> &settings,
                    TransferReport *report)
{
    return SendPartSettings(
        channel, config, Title(Kind::SendAgain),
        [&config, &settings](const ConfigPart &part) {
            const qsizetype count = Commands::PartUnits(config, part).size();
            QList<int> chosen;
            // Goes through the part's own settings rather than through `settings`: the order is
            // that of PartUnits(), a duplicate goes once, and an index out of range is ignored.
            for (int n = 0; n < count; ++n) {
                if (settings.contains(SettingRef{part, n}))
                    chosen << n;
            }
            return chosen;
        },
        report);
}

Result SendUnit(CommandChannel &channel, const DeviceConfig &config, const ConfigPart &part, int unit,
                TransferReport *report)
{
    const QList<Commands::CommandUnit> units = Commands::PartUnits(config, part);
    if (unit < 0 || unit >= units.size())
        return Result::Failure(QStringLiteral("There is no setting %1 in %2.").arg(unit).arg(PartLabel(part)));
    const Commands::CommandUnit chosen = units.at(unit);
    TransferReport ownReport;
    TransferReport &done = report ? *report : ownReport;
    const Result sent = Run(channel, chosen.Name,
                            {Unit{chosen.Name,
                                  [&config, part, chosen](CommandChannel &c, SendMode mode) {
                                      return Commands::SendPartUnits(c, config, part, {chosen}, mode);
                                  },
                                  0,
                                  part,
                                  {unit}}},
                            ModeSend, &done);
    for (UnitReport &reported : done.Units)
        reported.Unit = unit;
    return sent;
}

Result SendOutput(CommandChannel &channel, const DeviceConfig &config, int position, TransferReport *report)
{
    return Run(channel, Title(Kind::SendOutput), {OutputUnit(config, position, 0)}, ModeSend, report);
}

Result SendAllOutputs(CommandChannel &channel, const DeviceConfig &config, TransferReport *report)
{
    QList<Unit> units;
    for (int position = 0; position < OutputCount; ++position)
        units << OutputUnit(config, position, 0);
    return Run(channel, Title(Kind::SendAllOutputs), units, ModeSend, report);
}

Result SendInput(CommandChannel &channel, const DeviceConfig &config, int position, TransferReport *report)
{
    return Run(channel, Title(Kind::SendInput), {InputUnit(config, position, 0)}, ModeSend, report);
}

Result SendAllInputs(CommandChannel &channel, const DeviceConfig &config, TransferReport *report)
{
    QList<Unit> units;
    for (int position = 0; position < InputCount; ++position)
        units << InputUnit(config, position, 0);
    return Run(channel, Title(Kind::SendAllInputs), units, ModeSend, report);
}

Result SendSystem(CommandChannel &channel, const DeviceConfig &config, TransferReport *report)
{
    return Run(channel, Title(Kind::SendSystem), {SystemUnit(config)}, ModeSend, report);
}

Result SetDefaults(CommandChannel &channel, TransferReport *report)
{
    return Run(channel, Title(Kind::SetDefaults), {FixedUnit("SY,SD")}, ModeSend, report);
}

Result ResetMixer(CommandChannel &channel, TransferReport *report)
{
    return Run(channel, Title(Kind::ResetMixer), {FixedUnit("SY,R")}, ModeSend, report);
}

// Checks the keys, sends one command and does by hand what Run() does for a unit: counts the
// exchange, fills the report and turns loss, an unwritten command or a cancel into a failure. If
// the check fails, nothing is sent and `report` is untouched.
Result SendKey(CommandChannel &channel, const QString &oldKey, const QString &newKey, const QString &repeatKey,
               TransferReport *report)
{
    const InstallerKey::KeyCheck check = InstallerKey::CheckKeys(oldKey, newKey, repeatKey);
    if (!check.Passed())
        return Result::Failure(check.Messages.join(QStringLiteral("\n\n")));
    // Sent straight, never through the recording run above: the key must not
    // be kept anywhere, not even in a scratch list.
    const QString title = Title(Kind::SendKey);
    channel.ResetLoss();
    const qint64 before = channel.ExchangeCount();
    const int unwrittenBefore = channel.UnwrittenCommands();
    QByteArray body = InstallerKey::KeyBody(oldKey, newKey);
    // The channel is given a function that masks both keys in a text, because the command body is
    // built from them.
    channel.SendCommand(body, ModeSend, [&oldKey, &newKey](const QByteArray &text) {
        return InstallerKey::MaskKeys(text, oldKey, newKey);
    });
    Wipe(body);
    channel.Settle();
    UnitReport key;
    key.Label = QStringLiteral("the installer key");
    key.Commands = 1;
    CountExchanges(channel, before, channel.ExchangeCount(), key);
    TransferReport ownReport;
    TransferReport &done = report ? *report : ownReport;
    done = TransferReport{};
    done.Title = title;
    done.Units = {key};
    done.Cancelled = key.Sent == 0 && channel.IsCancelled();
    done.Unwritten = channel.UnwrittenCommands() - unwrittenBefore;
    if (channel.IsLost() && channel.LostAt() >= before) {
        done.Lost = true;
        done.LostAt = 1;
        done.LostCommand = channel.LostCommand();
        done.LostLine = channel.LostLine();
        return Result::Failure(Outcome::LostWords(done));
    }
    if (done.Unwritten > 0)
        return Result::Failure(Outcome::UnwrittenMessage(title, done.Unwritten, key.Sent, 1));
    if (done.Cancelled)
        return Result::Failure(Outcome::CancelledWords(done));
    // The one reply that is judged: after a refused change (a wrong old key)
    // the mixer keeps its old key while the installer believes in the new.
    const ExchangeRecord &exchange = channel.ExchangeAt(before);
    // Only a refusal fails here; a missing or garbled answer shows in the report's counts alone.
    if (exchange.Result == ExchangeResult::Refused)
        return Result::Failure(QStringLiteral("The QVR-1 refused the installer key change.\n")
                               + QString::fromLatin1(exchange.Frame));
    return Result::Success();
}

namespace {

// One row per kind, found by its index. A row with a null job cannot be started through Send();
// SendChanges, for one, also needs a MixerState, which a job is not given.
constexpr std::array<KindInfo, 16> Kinds{{
    {Kind::SendAll, "Send All",
     [](CommandChannel &c, const DeviceConfig &config, int, TransferReport *r) {
         return SendAll(c, config, ModeSend, r);
     },
     Touches::Everything, false},
    {Kind::SendChanges, "Send Changes", nullptr, Touches::Changes, false},
    // What the mixer refused or did not answer of a transfer, once more.
    {Kind::SendAgain, "Send Again", nullptr, Touches::Changes, false},
    {Kind::SendOutput, "Send Output",
     [](CommandChannel &c, const DeviceConfig &config, int position, TransferReport *r) {
         return SendOutput(c, config, position, r);
     },
     Touches::OneOutput, false},
    {Kind::SendAllOutputs, "Send All Outputs",
     [](CommandChannel &c, const DeviceConfig &config, int, TransferReport *r) { return SendAllOutputs(c, config, r); },
     Touches::Outputs, false},
    {Kind::SendInput, "Send Input",
     [](CommandChannel &c, const DeviceConfig &config, int position, TransferReport *r) {
         return SendInput(c, config, position, r);
     },
     Touches::OneInput, false},
    {Kind::SendAllInputs, "Send All Inputs",
     [](CommandChannel &c, const DeviceConfig &config, int, TransferReport *r) { return SendAllInputs(c, config, r); },
     Touches::Inputs, false},
    {Kind::SendSystem, "Send System",
     [](CommandChannel &c, const DeviceConfig &config, int, TransferReport *r) { return SendSystem(c, config, r); },
     Touches::System, false},
    // The mixer loads its defaults at a later power-up in "Default" mode.
    {Kind::SetDefaults, "Set Defaults",
     [](CommandChannel &c, const DeviceConfig &, int, TransferReport *r) { return SetDefaults(c, r); },
     Touches::Nothing, true},
    {Kind::ResetMixer, "Reset QVR1",
     [](CommandChannel &c, const DeviceConfig &, int, TransferReport *r) { return ResetMixer(c, r); }, Touches::Nothing,
     true},
    {Kind::SendKey, "Send Key", nullptr, Touches::Nothing, false},
    {Kind::GetVersion, "Get Version", nullptr, Touches::Nothing, false},
    {Kind::ReadQvr1, "Read QVR1", nullptr, Touches::Nothing, false},
    {Kind::Compare, "Compare with Mixer", nullptr, Touches::Nothing, false},
    {Kind::Verify, "Verify", nullptr, Touches::Nothing, false},
    {Kind::FindQvr1, "Find QVR-1", nullptr, Touches::Nothing, false},
}};

// Runs at compile time. The loop proves that row n holds kind n, which the lookup in Info() relies
// on; the last test also catches a table that ends before FindQvr1 or goes on after it.
constexpr bool InKindOrder()
{
    for (size_t n = 0; n < Kinds.size(); ++n) {
        if (size_t(Kinds[n].Which) != n)
            return false;
    }
    return Kinds.back().Which == Kind::FindQvr1;
}
static_assert(InKindOrder(), "one row per kind, in the order of Kind");

} // namespace

const KindInfo &Info(Kind kind)
{
    return Kinds.at(size_t(kind));
}

QString Title(Kind kind)
{
    return QString::fromLatin1(Info(kind).Title);
}

// `position` matters only for the kinds that touch one output or one input. Changes gives every
// part, because the kind alone does not tell which of them differ. Touches::Nothing gives an empty
// list.
QList<ConfigPart> PartsTouched(Kind kind, int position)
{
    QList<ConfigPart> parts;
    const Touches touches = Info(kind).Parts;
    if (touches == Touches::Everything || touches == Touches::Changes)
        return MixerState::Parts();
    if (touches == Touches::Outputs) {
        for (int n = 0; n < OutputCount; ++n)
            parts << ConfigPart::Output(n);
    } else if (touches == Touches::Inputs) {
        for (int n = 0; n < InputCount; ++n)
            parts << ConfigPart::Input(n);
    } else if (touches == Touches::OneOutput) {
        parts << ConfigPart::Output(position);
    } else if (touches == Touches::OneInput) {
        parts << ConfigPart::Input(position);
    } else if (touches == Touches::System) {
        parts << ConfigPart::System();
    }
    return parts;
}

Result Send(Kind kind, CommandChannel &channel, const DeviceConfig &config, int position, TransferReport *report)
{
    const KindInfo &info = Info(kind);
    // A kind without a job fails here before anything is sent or `report` is touched. `position`
    // is passed to each job, though only those of SendOutput and SendInput use it.
    if (!info.Job)
        return Result::Failure(QStringLiteral("%1 sends no configuration.").arg(Title(kind)));
    return info.Job(channel, config, position, report);
}

// Runs the whole job, but against a port without a mixer and on a virtual clock, so its waits cost
// no real time. The job must send on the channel it is given, or nothing is counted.
TransferPlan Plan(const LineJob &transfer, bool fastLine)
{
    VirtualClock clock;
    SilentPort port(clock);
    CommandChannel channel(port, clock);
    channel.SetFastLine(fastLine);
    // What the transfer takes with a mixer that answers in time.
    channel.SetSettleLimit(0);
    TransferPlan plan;
    plan.Check = transfer(channel);
    // A failed job leaves Commands and BudgetMs at their initial values.
    if (!plan.Check)
        return plan;
    plan.Commands = int(channel.ExchangeCount());
    // The clock serves this job alone, so its reading at the end is taken as the whole duration.
    plan.BudgetMs = clock.NowMs();
    return plan;
}

} // namespace Transfers
