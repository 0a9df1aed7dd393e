/*
 * Sends settings or single commands to the mixer, asks its version and looks for it on the ports.
 * A settings transfer is a callable that runs twice: first inside Transfers::Plan, which checks
 * the values and counts the commands, then through SendOn on the open line. Send and
 * SendChangesFrom look at the plan before they open the line, so a file with a bad value never
 * reaches the port. Transfers end in Tell, which words the outcome and picks the faults, while
 * Version and Ports report their answers themselves.
 */
#include <algorithm>
#include <optional>

#include "CommandChannel.h"
#include "CtlLine.h"
#include "CtlSession.h"
#include "InstallerKey.h"
#include "KeyPrompt.h"
#include "MixerState.h"
#include "Outcome.h"
#include "PortList.h"
#include "PortNames.h"
#include "PortProbe.h"
#include "Secrets.h"
#include "SettingsStore.h"

// send (also --changes-from), version, set-defaults, reset, key and ports:
// the subcommands that talk to the mixer without reading its settings back.
namespace CtlRunner::detail {

namespace {

// The callable refers to config, which must outlive it; the kind and the position are copies, so
// it needs nothing of the request later.
ReportedTransfer SendTransfer(const CtlRequest &request, const DeviceConfig &config)
{
    const Transfers::Kind kind = SendKind(request.Only);
    const int position = request.OnlyPosition;
    return [&config, kind, position](CommandChannel &c, TransferReport *r) {
        return Transfers::Send(kind, c, config, position, r);
    };
}

// The exchanges of the channel from `from` on as one unit of a report, as
// the transfers report theirs, for a query that is no transfer.
TransferReport ExchangesSince(const CommandChannel &channel, qint64 from, const QString &title)
{
    TransferReport report;
    report.Title = title;
    UnitReport unit;
    unit.Label = title;
    CountExchanges(channel, from, channel.ExchangeCount(), unit);
    unit.Commands = unit.Sent;
    report.Units = {unit};
    report.Unwritten = unit.NotWritten;
    // A loss before `from` belongs to earlier exchanges and is left out. LostAt counts over the
    // whole channel, the report from 1: with `from` 4 and the loss at 4, the report says 1.
    if (channel.IsLost() && channel.LostAt() >= from) {
        report.Lost = true;
        report.LostAt = int(channel.LostAt() - from) + 1;
        report.LostCommand = channel.LostCommand();
        report.LostLine = channel.LostLine();
    }
    return report;
}

} // namespace

// All breaks out to the return at the end, as would a value outside the enumeration. With no
// default label, a compiler can warn when a new part has no case here. Reads use this mapping too,
// to find the parts that --only covers.
Transfers::Kind SendKind(SendPart part)
{
    switch (part) {
    case SendPart::All:
        break;
    case SendPart::Outputs:
        return Transfers::Kind::SendAllOutputs;
    case SendPart::Inputs:
        return Transfers::Kind::SendAllInputs;
    case SendPart::System:
        return Transfers::Kind::SendSystem;
    case SendPart::Output:
        return Transfers::Kind::SendOutput;
    case SendPart::Input:
        return Transfers::Kind::SendInput;
    }
    return Transfers::Kind::SendAll;
}

CtlFaults Session::Send()
{
    DeviceConfig config;
    if (!OpenConfig(m_request.Files.at(0), config))
        return {CtlFault::FileFailed};
    if (!m_request.ChangesFrom.isEmpty())
        return SendChangesFrom(config);
    const ReportedTransfer transfer = SendTransfer(m_request, config);
    // Values outside their lists refuse the send before the port opens.
    const Transfers::TransferPlan plan =
        Transfers::Plan([&transfer](CommandChannel &c) { return transfer(c, nullptr); }, m_request.Fast);
    if (!plan.Check)
        return Fail(CtlFault::FileFailed, InFile(m_request.Files.at(0), plan.Check.Message));
    Line line(m_request, m_environment);
    if (CtlFaults failed = Open(line); !failed.isEmpty())
        return failed;
    return SendOn(line, transfer, plan, config);
}

// Takes the base file for what the mixer holds and sends only where config differs from it. The
// mixer is not asked, so the result is right only if it really holds the base.
CtlFaults Session::SendChangesFrom(const DeviceConfig &config)
{
    DeviceConfig base;
    if (!OpenConfig(m_request.ChangesFrom, base))
        return {CtlFault::FileFailed};
    MixerState known;
    known.Assume(base);
    // Both captures are references and the callable runs again in SendOn, so config and known must
    // live until that returns.
    const ReportedTransfer transfer = [&config, &known](CommandChannel &c, TransferReport *report) {
        return Transfers::SendChanges(c, config, known, report);
    };
    const Transfers::TransferPlan plan =
        Transfers::Plan([&transfer](CommandChannel &c) { return transfer(c, nullptr); }, m_request.Fast);
    // The check comes before the count: a refused plan must not pass for one with nothing to send.
    if (!plan.Check)
        return Fail(CtlFault::FileFailed, InFile(m_request.Files.at(0), plan.Check.Message));
    if (plan.Commands == 0) {
        m_json.Changed = false;
        Say(NothingToSend);
        return {};
    }
    Line line(m_request, m_environment);
    if (CtlFaults failed = Open(line); !failed.isEmpty())
        return failed;
    return SendOn(line, transfer, plan, config);
}

// Runs a planned transfer on an open line, shows its progress and reports the outcome. The plan
// must come from the same transfer, since its command count and time budget scale the progress. A
// caller that needs the report afterwards, as sync does for its read-back, passes `done`;
// otherwise a local one serves.
CtlFaults Session::SendOn(Line &line, const ReportedTransfer &transfer, const Transfers::TransferPlan &plan,
                          const DeviceConfig &config, TransferReport *done)
{
    Progress progress(QStringLiteral("Sending"), m_environment.Err, line.LineClock(),
                      ProgressShownFor(m_request, m_environment.Err));
    progress.SetTotal(plan.Commands, plan.BudgetMs);
    line.Watch(progress);
    TransferReport ownReport;
    TransferReport &report = done ? *done : ownReport;
    const Result sent = transfer(line.Channel(), &report);
    progress.Finish();
    // The line outlives progress, so the observer is taken off before progress goes out of scope.
    line.Channel().SetExchangeObserver({});
    m_json.Count(report);
    // Goes by what was sent, not by the verdict: a send that fails halfway still counts as a
    // change.
    m_json.Changed = report.Sent() > 0;
    return Tell(line, report, sent, &config);
}

CtlFaults Session::Version()
{
    Line line(m_request, m_environment);
    if (CtlFaults failed = Open(line); !failed.isEmpty())
        return failed;
    DeviceConfig config;
    CommandChannel &channel = line.Channel();
    // Marks where the query starts, so that exchanges already on the channel stay out of its
    // report.
    const qint64 before = channel.ExchangeCount();
    const Result asked = ReadBack::QueryVersion(channel, config);
    const TransferReport report = ExchangesSince(channel, before, Transfers::Title(Transfers::Kind::GetVersion));
    m_json.Count(report);
    if (asked) {
        m_json.Version = QString::fromLatin1(config.System.DeviceVersion);
        m_json.Words << *m_json.Version;
        Out(*m_json.Version + QLatin1Char('\n'));
        return {};
    }
    // The words for a lost line name the line already, so only the other message goes through
    // About.
    Err(report.Lost ? OneLine(Outcome::LostWords(report)) : line.About(asked.Message));
    CtlFaults faults = CtlExit::FaultsOf(report);
    // An answer, but not the version's.
    if (faults.isEmpty())
        faults << CtlFault::Unanswered;
    return faults;
}

// Serves set-defaults and reset, which carry no values from a file: there is no plan to check
// beforehand, and Tell, given no configuration, judges by command.
CtlFaults Session::OneCommand(const ReportedTransfer &transfer)
{
    Line line(m_request, m_environment);
    if (CtlFaults failed = Open(line); !failed.isEmpty())
        return failed;
    TransferReport report;
    const Result sent = transfer(line.Channel(), &report);
    return Tell(line, report, sent);
}

CtlFaults Session::Key()
{
    // No core dump can hold the keys while they are about.
    const NoCoreDumps noDumps;
    // The port first: nobody should type keys for a line that is not there.
    Line line(m_request, m_environment);
    if (CtlFaults failed = Open(line); !failed.isEmpty())
        return failed;
    KeyPrompt::Keys keys;
    if (const Result read = KeyPrompt::ReadKeys(keys, m_environment.In, m_environment.Err); !read)
        return Fail(CtlFault::Usage, read.Message);
    // The keys are checked here first, and a failed check sends nothing: report and sent then stay
    // unused, and the run ends as a usage fault.
    const InstallerKey::KeyCheck check = InstallerKey::CheckKeys(keys.Old, keys.New, keys.Repeat);
    Result sent = Result::Success();
    TransferReport report;
    if (check.Passed())
        sent = Transfers::SendKey(line.Channel(), keys.Old, keys.New, keys.Repeat, &report);
    // Wiped as soon as the send is over and before anything is printed, whether the check passed
    // or not.
    keys.Wipe();
    // Printed also when the check passed, so a message alone does not mean a refusal.
    for (const QString &message : check.Messages)
        Err(message);
    if (!check.Passed())
        return {CtlFault::Usage};
    return Tell(line, report, sent);
}

CtlFaults Session::Ports()
{
    if (const QString problem = TakeSettingsStoreProblem(); !problem.isEmpty())
        Note(QStringLiteral("warning: ") + problem);
    const QList<PortProbe::Candidate> candidates = ProbeCandidates(m_environment);
    // Device, port name and adapter, separated by tabs. A dash fills an empty column, so the
    // columns keep their places for a script: a device with neither name nor adapter gives the
    // device, "-" and "-".
    auto row = [](const PortProbe::Candidate &c) {
        const QString dash = QStringLiteral("-");
        const QString adapter = PortList::AdapterText(c);
        return QStringList{c.Device, c.Port != 0 ? PortName(c.Port) : dash, adapter.isEmpty() ? dash : adapter}.join(
            QLatin1Char('\t'));
    };
    auto listed = [this](const PortProbe::Candidate &c, std::optional<QString> answer) {
        if (!m_json.Ports)
            m_json.Ports.emplace();
        m_json.Ports->append({c.Device, c.Port != 0 ? PortName(c.Port) : QString(), OneLine(c.Description),
                              OneLine(c.Manufacturer), OneLine(c.SerialNumber), std::move(answer)});
    };
    if (!m_request.Probe) {
        // Set even when there are no candidates, so that the report has an empty list and not
        // none.
        m_json.Ports.emplace();
        for (const PortProbe::Candidate &candidate : candidates) {
            Out(row(candidate) + QLatin1Char('\n'));
            listed(candidate, std::nullopt);
        }
        return {};
    }
    // Declared at this level because the probe line may use the clock until Probe is done.
    SteadyClock realTime;
    PortProbe::ProbeLine line =
        ProbeLineOf(m_environment, m_environment.LineClock ? *m_environment.LineClock : realTime);
    // Each line as soon as its port has answered or not: a port that
    // cannot be reached may take seconds.
    m_json.Ports.emplace();
    line.OnAsked = [this, &row, &listed](const PortProbe::Answer &answer) {
        Out(row(answer.Where) + QLatin1Char('\t') + PortProbe::Outcome(answer) + QLatin1Char('\n'));
        listed(answer.Where, PortProbe::Outcome(answer));
    };
    const QList<PortProbe::Answer> answers = PortProbe::Probe(candidates, line);
    // none_of is true for an empty list as well, so having no ports at all also ends here, with a
    // message of its own.
    if (std::none_of(answers.begin(), answers.end(), [](const PortProbe::Answer &a) { return a.Answered; })) {
        return Fail(CtlFault::NoMixer, candidates.isEmpty() ? QStringLiteral("there is no serial port to ask")
                                                            : QStringLiteral("no QVR-1 answered on any port"));
    }
    return {};
}

} // namespace CtlRunner::detail
