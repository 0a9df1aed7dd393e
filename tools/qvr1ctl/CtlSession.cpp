/*
 * Runs one request: Run calls RunCommand, which picks the subcommand, and then adds the faults
 * that came up beside it, from the peer or the line's log. The subcommands share the helpers here
 * for opening files and the line, for printing and for judging a transfer. An empty set of faults
 * means success throughout. Results go to the standard output and messages to the standard error;
 * with JSON, the report takes the place of the results.
 */
#include "CtlSession.h"

#include <QFile>
#include <QFileInfo>

#include "CommandChannel.h"
#include "ConfigFile.h"
#include "CtlConsole.h"
#include "CtlLine.h"
#include "Outcome.h"
#include "SettingsStore.h"

namespace CtlRunner::detail {

const QString NothingToSend = QStringLiteral("nothing to send\n");

// The same "-" means the standard input where a configuration is opened and the standard output
// where read writes one.
bool IsStandardStream(const QString &path)
{
    return path == QLatin1String("-");
}

// Read calls this before it opens the line, so that a long read does not end with nowhere to put
// its result. Only the name and the folder are looked at; saving can still fail and is reported
// then.
Result CheckTarget(const QString &path)
{
    if (IsStandardStream(path))
        return Result::Success();
    // Windows would hand the bytes to the device of that name, in any folder.
    if (CtlConsole::ReservesDeviceNames() && CtlConsole::IsWindowsDeviceName(path))
        return Result::Failure(QStringLiteral("Cannot write %1: Windows keeps that name for a device").arg(path));
    const QFileInfo target(path);
    if (target.isDir())
        return Result::Failure(QStringLiteral("Cannot write %1: it is a folder").arg(path));
    // For a bare file name, absolutePath is the current folder, so this holds for relative paths
    // too.
    if (!QFileInfo(target.absolutePath()).isDir())
        return Result::Failure(
            QStringLiteral("Cannot write %1: the folder %2 does not exist").arg(path, target.absolutePath()));
    return Result::Success();
}

QString InFile(const QString &path, const QString &message)
{
    return path + QStringLiteral(": ") + message;
}

// Puts the path as the user typed it back into a message that names the file without its folder.
// With "site/hall.cfg", "Cannot read hall.cfg: no access" becomes "Cannot read site/hall.cfg: no
// access". A message of another form comes back unchanged.
QString AsGiven(const QString &message, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name == path || name.isEmpty())
        return message;
    for (const QString &prefix : {QStringLiteral("Cannot read "), QStringLiteral("Cannot write "), QString()}) {
        const QString named = prefix + name;
        // The name must end here: "hall.cfg" is not to match in "hall.cfg2: ...". A message that
        // stops right after the name gives a null character and stays as it is.
        const QChar after = message.size() > named.size() ? message.at(named.size()) : QChar();
        if (message.startsWith(named) && (after == QLatin1Char(':') || after == QLatin1Char(' ')))
            return prefix + path + message.mid(named.size());
    }
    return message;
}

CtlFaults Session::Run()
{
    // Drops anything kept from before, so that what is taken after the command belongs to this
    // run.
    TakePeerSaid();
    CtlFaults faults = RunCommand();
    if (const QString said = TakePeerSaid(); !said.isEmpty()) {
        Err(said);
        faults << CtlFault::LineLost;
    }
    // The log's callback, set in Open, only stores its message; here it becomes a fault, whatever
    // the command itself returned.
    if (!m_logFailure.isEmpty()) {
        Err(m_logFailure + QStringLiteral("; the run stopped there"));
        faults << CtlFault::FileFailed;
    }
    return faults;
}

CtlFaults Session::RunCommand()
{
    // A send that stops before its first command changed nothing.
    if (m_request.Command == CtlCommand::Send || m_request.Command == CtlCommand::Sync) {
        m_json.Changed = false;
        m_json.Outcome = CtlJsonReport::Counts{};
    }
    switch (m_request.Command) {
    case CtlCommand::Help:
        Out(CtlArguments::HelpText(m_request.HelpTopic));
        return {};
    case CtlCommand::Export:
        return Export();
    case CtlCommand::Show:
        return Show();
    case CtlCommand::Diff:
        return Diff();
    case CtlCommand::Send:
        return Send();
    case CtlCommand::Read:
        return Read();
    case CtlCommand::Sync:
        return Sync();
    case CtlCommand::Verify:
        return Verify();
    case CtlCommand::Version:
        return Version();
    case CtlCommand::SetDefaults:
        return OneCommand([](CommandChannel &c, TransferReport *r) { return Transfers::SetDefaults(c, r); });
    case CtlCommand::Reset:
        return OneCommand([](CommandChannel &c, TransferReport *r) { return Transfers::ResetMixer(c, r); });
    case CtlCommand::Key:
        return Key();
    case CtlCommand::Ports:
        return Ports();
    case CtlCommand::Get:
        return Get();
    case CtlCommand::Set:
        return Set();
    case CtlCommand::New:
        return New();
    }
    return {CtlFault::Usage};
}

// Quiet does not silence results. With JSON nothing is printed here, because the standard output
// then carries the report.
void Session::Out(const QString &text)
{
    if (!m_request.Json)
        Write(m_environment.Out, text.toLocal8Bit());
}

// JSON is looked at first, so the words get into the report even in a quiet run.
void Session::Say(const QString &text)
{
    if (m_request.Json)
        m_json.Words << text.trimmed();
    else if (!m_request.Quiet)
        Write(m_environment.Out, text.toLocal8Bit());
}

void Session::Note(const QString &text)
{
    if (!m_request.Quiet)
        Write(m_environment.Err, QStringLiteral("qvr1ctl: ").toLocal8Bit() + text.toLocal8Bit() + '\n');
}

// Errors are printed even in a quiet run and also go into the report, unlike those of Note.
void Session::Err(const QString &text)
{
    m_json.Errors << text;
    Write(m_environment.Err, QStringLiteral("qvr1ctl: ").toLocal8Bit() + text.toLocal8Bit() + '\n');
}

CtlFaults Session::Fail(CtlFault fault, const QString &message)
{
    Err(message);
    return {fault};
}

bool Session::OpenConfig(const QString &path, DeviceConfig &config)
{
    Result opened;
    if (IsStandardStream(path)) {
        // Unbuffered: a pipe that goes on is read no further than the
        // configuration's lines.
        QFile in;
        if (!in.open(m_environment.In, QIODevice::ReadOnly | QIODevice::Unbuffered))
            opened = Result::Failure(QStringLiteral("Cannot read the standard input: %1").arg(in.errorString()));
        else
            opened = OpenConfigFile(in, QStringLiteral("the standard input"), config);
    } else {
        opened = OpenConfigFile(path, config);
    }
    // For the standard input the path is "-", which has no folder, so AsGiven leaves the message
    // alone.
    if (!opened)
        Err(AsGiven(opened.Message, path));
    return opened.Ok;
}

CtlFaults Session::Open(Line &line)
{
    // Stands unless line.Open names a more fitting fault.
    CtlFault fault = CtlFault::PortNotOpened;
    // Set before the line opens, so that a log failing during the opening is noted too. The
    // callback holds this session, which must outlive the line.
    line.OnLogFailure([this](const QString &message) { m_logFailure = message; });
    // COM1-COM4 stand for the devices kept there: without them they are
    // the defaults, which a script is told.
    if (const QString problem = TakeSettingsStoreProblem(); !problem.isEmpty())
        Note(QStringLiteral("warning: ") + problem);
    if (const Result opened = line.Open(fault); !opened)
        return Fail(fault, opened.Message);
    if (m_request.Port == QLatin1String(CtlArguments::AutoPort))
        Note(QStringLiteral("the QVR-1 answered on %1").arg(line.Label()));
    return {};
}

// Words a finished transfer and gives its faults. With `sent` the outcome is judged against that
// configuration, without it by command alone.
CtlFaults Session::Tell(const Line &line, const TransferReport &report, const Result &ran, const DeviceConfig *sent)
{
    const Outcome::TransferOutcome outcome = Outcome::Judge(report, ran, sent);
    // The same judgement by command, for the one who reads the line's log.
    if (sent && m_request.Verbose) {
        if (const Outcome::TransferOutcome commands = Outcome::Judge(report, ran);
            commands.Kind == Outcome::Verdict::Refused)
            Note(line.About(QStringLiteral("the commands: ") + commands.Status.Message));
    }
    CtlFaults faults = CtlExit::FaultsOf(report);
    // Nothing shows that the mixer took a transfer that failed.
    if (!outcome.Status && faults.isEmpty())
        faults << CtlFault::Unanswered;
    // The faults decide, not the status: a transfer whose status is good but whose report has
    // faults is still told as an error, with the outcome's words as the message.
    if (faults.isEmpty()) {
        Say(outcome.Words + QLatin1Char('\n'));
        return faults;
    }
    const QString message = outcome.Status ? outcome.Words : outcome.Status.Message;
    // The words of a lost line name it already.
    Err(outcome.Kind == Outcome::Verdict::Lost ? OneLine(message) : line.About(message));
    return faults;
}

} // namespace CtlRunner::detail
