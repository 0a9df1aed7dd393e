#include "CtlRunner.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>

#include "Backups.h"
#include "Clock.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "CtlArguments.h"
#include "CtlEdit.h"
#include "CtlExit.h"
#include "CtlJson.h"
#include "CtlKeys.h"
#include "InstallerKey.h"
#include "KeyPrompt.h"
#include "LineDevicePort.h"
#include "LinePort.h"
#include "LogFile.h"
#include "MixerState.h"
#include "MixerVersion.h"
#include "Outcome.h"
#include "PortAccessHint.h"
#include "PortList.h"
#include "PortLock.h"
#include "PortNames.h"
#include "PortProbe.h"
#include "ReadBack.h"
#include "Secrets.h"
#include "SettingTable.h"
#include "TransferReport.h"
#include "Transfers.h"

namespace CtlRunner {

namespace {

// What send --changes-from and sync print when the mixer holds the file.
const QString NothingToSend = QStringLiteral("nothing to send\n");

void Write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// A value of the file that cannot be sent: the message names the file as
// it was given.
QString InFile(const QString &path, const QString &message)
{
    return path + QStringLiteral(": ") + message;
}

// The file layer names a file by its name alone, as the window's boxes do;
// a script's log needs the path it gave ("Cannot read /nonexistent.qvx").
QString AsGiven(const QString &message, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name == path || name.isEmpty())
        return message;
    for (const QString &prefix : {QStringLiteral("Cannot read "), QStringLiteral("Cannot write "), QString()}) {
        const QString named = prefix + name;
        const QChar after = message.size() > named.size() ? message.at(named.size()) : QChar();
        if (message.startsWith(named) && (after == QLatin1Char(':') || after == QLatin1Char(' ')))
            return prefix + path + message.mid(named.size());
    }
    return message;
}

// Messages go on one line each, so a script's log reads line by line.
QString OneLine(const QString &message)
{
    return QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Ctrl-C asks the channel to stop after the exchange under way, so a read
// writes no half file and a send says how far it got; a second one ends the
// program at once.
std::atomic<CommandChannel *> g_cancelChannel{nullptr};
static_assert(std::atomic<CommandChannel *>::is_always_lock_free);

extern "C" void CancelOnSignal(int signal)
{
    if (CommandChannel *channel = g_cancelChannel.load())
        channel->RequestCancel();
    std::signal(signal, SIG_DFL);
}

// How the progress of a transfer shows: redrawn in place on a terminal,
// as lines of their own for a script's log (--progress), or not at all.
enum class ProgressShown
{
    Redrawn,
    Lines,
    Hidden,
};

// Commands done, the total and the time left. On a terminal one line that
// redraws itself; on a pipe, when asked for, a line at most once a second of
// the line's clock, so a log of a long read stays short.
class Progress
{
public:
    static constexpr qint64 LineEveryMs = 1000;

    Progress(const QString &what, std::FILE *stream, Clock &clock, ProgressShown shown)
        : m_what(what)
        , m_stream(stream)
        , m_shown(shown)
        , m_clock(clock)
        , m_startMs(clock.NowMs())
    {
    }

    void SetTotal(int total, qint64 budgetMs = 0)
    {
        m_total = total;
        m_budgetMs = budgetMs;
        Draw();
    }

    void Step()
    {
        ++m_done;
        Draw();
    }

    void Finish()
    {
        if (m_shown == ProgressShown::Redrawn && m_drawn)
            Write(m_stream, "\n");
        m_drawn = false;
    }

private:
    void Draw()
    {
        if (m_shown == ProgressShown::Hidden || m_total <= 0)
            return;
        const qint64 nowMs = m_clock.NowMs();
        if (m_shown == ProgressShown::Lines && m_drawn && nowMs - m_lastLineMs < LineEveryMs)
            return;
        const qint64 leftMs = CommandChannel::EstimateMsLeft(m_done, m_total, nowMs - m_startMs, m_budgetMs);
        const qint64 left = (leftMs + 999) / 1000;
        const QString text = QStringLiteral("%1: %2 of %3 %4, %5:%6 left")
                                 .arg(m_what)
                                 .arg(m_done)
                                 .arg(m_total)
                                 .arg(m_total == 1 ? QStringLiteral("command") : QStringLiteral("commands"))
                                 .arg(left / 60)
                                 .arg(left % 60, 2, 10, QLatin1Char('0'));
        const QString line =
            m_shown == ProgressShown::Redrawn ? QStringLiteral("\r%1 ").arg(text) : QStringLiteral("%1\n").arg(text);
        Write(m_stream, line.toLocal8Bit());
        m_drawn = true;
        m_lastLineMs = nowMs;
    }

    QString m_what;
    std::FILE *m_stream;
    ProgressShown m_shown;
    Clock &m_clock;
    qint64 m_startMs;
    bool m_drawn = false;
    qint64 m_lastLineMs = 0;
    int m_total = 0;
    int m_done = 0;
    qint64 m_budgetMs = 0;
};

// A terminal sees the line redrawn as it always did; --progress shows it
// on a pipe too; --quiet, and a log on the terminal, hide the redrawn one.
ProgressShown ProgressShownFor(const CtlRequest &request, std::FILE *stream)
{
    if (request.Quiet)
        return ProgressShown::Hidden;
    const bool terminal = isatty(fileno(stream)) == 1;
    if (terminal && !request.Verbose)
        return ProgressShown::Redrawn;
    return request.ShowProgress ? ProgressShown::Lines : ProgressShown::Hidden;
}

// The device a PORT argument opens: COMn through the user's device
// assignment, anything else as a path.
QString PortDevicePath(const QString &port)
{
    const int number = PortNumberFromName(port);
    return number != 0 ? PortDevice(number) : port;
}

// "COM1 (/dev/ttyS0)" or the path itself.
QString PortLabel(const QString &port)
{
    const QString device = PortDevicePath(port);
    return device == port ? port : QStringLiteral("%1 (%2)").arg(port.toUpper(), device);
}

// Where the probe asks: the system's serial ports and COM1-COM4's devices.
QList<PortProbe::Candidate> ProbeCandidates(const CtlEnvironment &environment)
{
    const QList<PortList::SystemPort> system =
        environment.SystemPorts ? environment.SystemPorts() : PortList::SystemPorts();
    return PortList::Ports(system, AssignedDevices());
}

PortProbe::ProbeLine ProbeLineOf(const CtlEnvironment &environment, Clock &clock)
{
    PortProbe::ProbeLine line;
    line.Open = environment.OpenPort;
    line.LineClock = &clock;
    return line;
}

// The port, the clock, the channel and the log of one subcommand that talks
// to the mixer.
class Line
{
public:
    Line(const CtlRequest &request, const CtlEnvironment &environment)
        : m_request(request)
        , m_environment(environment)
        , m_clock(environment.LineClock ? environment.LineClock : &m_ownClock)
        , m_device(request.Port)
        , m_label(PortLabel(request.Port))
    {
    }

    ~Line()
    {
        g_cancelChannel.store(nullptr);
        if (m_trapping) {
            std::signal(SIGINT, m_oldInt);
            std::signal(SIGTERM, m_oldTerm);
        }
        m_channel.reset();
        if (m_port)
            m_port->Close();
    }

    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    // Success, or the failure and what kind of fault it is in `fault`.
    Result Open(CtlFault &fault)
    {
        if (!m_request.LogFile.isEmpty()) {
            if (Result opened = m_log.Open(m_request.LogFile); !opened) {
                fault = CtlFault::FileFailed;
                return opened;
            }
        }
        if (m_request.Port == QLatin1String(CtlArguments::AutoPort)) {
            if (Result found = FindMixer(); !found) {
                fault = CtlFault::NoMixer;
                return found;
            }
        }
        QString reason;
        if (m_environment.OpenPort)
            m_port = m_environment.OpenPort(m_device, &reason);
        if (!m_port) {
            // "COM1 (/dev/ttyUSB0) is in use by another program (process 1234)"
            QString message = IsInUseReason(reason) ? PortFailureText(m_label, reason)
                                                    : QStringLiteral("Cannot connect on %1: %2").arg(m_label, reason);
            if (const QString hint = PortAccessHint(reason); !hint.isEmpty())
                message += QStringLiteral("; ") + hint;
            fault = CtlFault::PortNotOpened;
            return Result::Failure(message);
        }
        if (m_request.Verbose)
            m_log.EchoTo(m_environment.Err);
        const bool logged = !m_request.LogFile.isEmpty() || m_request.Verbose;
        m_channel = std::make_unique<CommandChannel>(*m_port, *m_clock, logged ? &m_log : nullptr);
        g_cancelChannel.store(m_channel.get());
        m_oldInt = std::signal(SIGINT, CancelOnSignal);
        m_oldTerm = std::signal(SIGTERM, CancelOnSignal);
        m_trapping = true;
        return Result::Success();
    }

    CommandChannel &Channel() { return *m_channel; }
    Clock &LineClock() { return *m_clock; }
    // The port it opened, as the messages name it.
    QString Label() const { return m_label; }

    // "COM1 (/dev/ttyS0): ..." so that every message names the line.
    QString About(const QString &message) const { return QStringLiteral("%1: %2").arg(m_label, OneLine(message)); }

    void Watch(Progress &progress)
    {
        m_channel->SetExchangeObserver([&progress](const QByteArray &) { progress.Step(); });
    }

private:
    using Handler = void (*)(int);

    // "--port auto": the one port on which a QVR-1 answers the version query.
    Result FindMixer()
    {
        const QList<PortProbe::Answer> answers =
            PortProbe::Probe(ProbeCandidates(m_environment), ProbeLineOf(m_environment, *m_clock));
        QString error;
        const PortProbe::Answer *found = PortProbe::OnlyAnswer(answers, &error);
        if (!found) {
            if (std::count_if(answers.begin(), answers.end(), [](const auto &a) { return a.Answered; }) > 1)
                error += QStringLiteral(". Name the one to use with --port");
            return Result::Failure(QStringLiteral("--port auto: ") + error);
        }
        m_device = found->Where.Device;
        m_label = PortProbe::Label(found->Where);
        return Result::Success();
    }

    const CtlRequest &m_request;
    const CtlEnvironment &m_environment;
    SteadyClock m_ownClock;
    Clock *m_clock;
    QString m_device;
    QString m_label;
    LogFile m_log;
    std::unique_ptr<LinePort> m_port;
    std::unique_ptr<CommandChannel> m_channel;
    bool m_trapping = false;
    Handler m_oldInt = SIG_DFL;
    Handler m_oldTerm = SIG_DFL;
};

// A transfer that says what became of its commands in `report`.
using ReportedTransfer = std::function<Result(CommandChannel &, TransferReport *)>;

// The transfer that --only names.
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

ReportedTransfer SendTransfer(const CtlRequest &request, const DeviceConfig &config)
{
    const Transfers::Kind kind = SendKind(request.Only);
    const int position = request.OnlyPosition;
    return [&config, kind, position](CommandChannel &c, TransferReport *r) {
        return Transfers::Send(kind, c, config, position, r);
    };
}

// A read takes most of a minute; a target that can never be written is
// better found before it starts. The save itself still reports the rest.
// "-" as a file: the standard input to read, the standard output to write.
bool IsStandardStream(const QString &path)
{
    return path == QLatin1String("-");
}

Result CheckTarget(const QString &path)
{
    if (IsStandardStream(path))
        return Result::Success();
    const QFileInfo target(path);
    if (target.isDir())
        return Result::Failure(QStringLiteral("Cannot write %1: it is a folder").arg(path));
    if (!QFileInfo(target.absolutePath()).isDir())
        return Result::Failure(
            QStringLiteral("Cannot write %1: the folder %2 does not exist").arg(path, target.absolutePath()));
    return Result::Success();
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
    if (channel.IsLost() && channel.LostAt() >= from) {
        report.Lost = true;
        report.LostAt = int(channel.LostAt() - from) + 1;
        report.LostCommand = channel.ExchangeAt(channel.LostAt()).Command;
        report.LostLine = channel.LostLine();
    }
    return report;
}

// A read that ended without its last query: what the mixer or the line did
// to stop it. A stop the counts do not explain is an answer that did not
// read as the number the read-back needs.
CtlFaults FaultsOfStop(const ReadBack::ReadAllResult &read)
{
    CtlFaults faults = CtlExit::FaultsOf(read.Report);
    if (read.Lost)
        faults << CtlFault::LineLost;
    if (read.Cancelled)
        faults << CtlFault::Interrupted;
    if (faults.isEmpty())
        faults << CtlFault::Unanswered;
    return faults;
}

// What was read, with the file's value in every setting that could not be
// read, and the file with each name the mixer holds put as the mixer
// reports it: a comparison of the two shows only what the mixer was seen
// to hold otherwise.
struct Compared
{
    DeviceConfig Mixer;
    DeviceConfig File;
};

Compared CompareRead(const DeviceConfig &file, const DeviceConfig &read, const QList<SettingRef> &notRead)
{
    Compared compared{read, {}};
    for (const SettingRef &setting : notRead)
        Commands::CopyUnit(file, compared.Mixer, setting.Part, setting.Setting);
    compared.File = Commands::AsMixerHolds(file, compared.Mixer);
    return compared;
}

// The parts that --only names, for a read; none for the whole mixer.
std::optional<ReadBack::ReadScope> ScopeOf(const CtlRequest &request)
{
    if (request.Only == SendPart::All)
        return std::nullopt;
    ReadBack::ReadScope scope;
    scope.Parts = Transfers::PartsTouched(SendKind(request.Only), request.OnlyPosition);
    return scope;
}

// The subcommands, with the streams and the line of one run. Each gives
// what went wrong; Run() turns that into the exit status.
class Session
{
public:
    Session(const CtlRequest &request, const CtlEnvironment &environment, CtlJsonReport &json)
        : m_request(request)
        , m_environment(environment)
        , m_json(json)
    {
    }

    CtlFaults Run()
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

private:
    // What the subcommand was asked for (a listing, a version): with --json
    // it goes into the object instead.
    void Out(const QString &text)
    {
        if (!m_request.Json)
            Write(m_environment.Out, text.toLocal8Bit());
    }

    // The words of what went well: not with --quiet; with --json the message.
    void Say(const QString &text)
    {
        if (m_request.Json)
            m_json.Words << text.trimmed();
        else if (!m_request.Quiet)
            Write(m_environment.Out, text.toLocal8Bit());
    }

    // A remark on the standard error that is no error: not with --quiet.
    void Note(const QString &text)
    {
        if (!m_request.Quiet)
            Write(m_environment.Err, QStringLiteral("qvr1ctl: ").toLocal8Bit() + text.toLocal8Bit() + '\n');
    }

    void Err(const QString &text)
    {
        m_json.Errors << text;
        Write(m_environment.Err, QStringLiteral("qvr1ctl: ").toLocal8Bit() + text.toLocal8Bit() + '\n');
    }

    // Says `message` and gives `fault`.
    CtlFaults Fail(CtlFault fault, const QString &message)
    {
        Err(message);
        return {fault};
    }

    bool OpenConfig(const QString &path, DeviceConfig &config)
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
        if (!opened)
            Err(AsGiven(opened.Message, path));
        return opened.Ok;
    }

    // Opens the line; the fault, with its reason said, when it cannot.
    CtlFaults Open(Line &line)
    {
        CtlFault fault = CtlFault::PortNotOpened;
        if (const Result opened = line.Open(fault); !opened)
            return Fail(fault, opened.Message);
        if (m_request.Port == QLatin1String(CtlArguments::AutoPort))
            Note(QStringLiteral("the QVR-1 answered on %1").arg(line.Label()));
        return {};
    }

    CtlFaults Ports()
    {
        const QList<PortProbe::Candidate> candidates = ProbeCandidates(m_environment);
        auto row = [](const PortProbe::Candidate &c) {
            const QString dash = QStringLiteral("-");
            const QString adapter = PortList::AdapterText(c);
            return QStringList{c.Device, c.Port != 0 ? PortName(c.Port) : dash, adapter.isEmpty() ? dash : adapter}
                .join(QLatin1Char('\t'));
        };
        auto listed = [this](const PortProbe::Candidate &c, std::optional<QString> answer) {
            if (!m_json.Ports)
                m_json.Ports.emplace();
            m_json.Ports->append({c.Device, c.Port != 0 ? PortName(c.Port) : QString(), OneLine(c.Description),
                                  OneLine(c.Manufacturer), OneLine(c.SerialNumber), std::move(answer)});
        };
        if (!m_request.Probe) {
            m_json.Ports.emplace();
            for (const PortProbe::Candidate &candidate : candidates) {
                Out(row(candidate) + QLatin1Char('\n'));
                listed(candidate, std::nullopt);
            }
            return {};
        }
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
        if (std::none_of(answers.begin(), answers.end(), [](const PortProbe::Answer &a) { return a.Answered; })) {
            return Fail(CtlFault::NoMixer, candidates.isEmpty() ? QStringLiteral("there is no serial port to ask")
                                                                : QStringLiteral("no QVR-1 answered on any port"));
        }
        return {};
    }

    CtlFaults Get()
    {
        DeviceConfig config;
        if (!OpenConfig(m_request.Files.at(0), config))
            return {CtlFault::FileFailed};
        QStringList values;
        if (const Result got = CtlEdit::Get(config, m_request.Words, values); !got)
            return Fail(CtlFault::Usage, got.Message);
        for (const QString &value : std::as_const(values))
            Out(value + QLatin1Char('\n'));
        return {};
    }

    CtlFaults Set()
    {
        const QString from = m_request.Files.at(0);
        const QString to = m_request.Output.isEmpty() ? from : m_request.Output;
        DeviceConfig config;
        if (!OpenConfig(from, config))
            return {CtlFault::FileFailed};
        if (const Result set = CtlEdit::Set(config, m_request.Words); !set)
            return Fail(CtlFault::Usage, set.Message);
        return Save(to, config);
    }

    CtlFaults New()
    {
        DeviceConfig config;
        ResetToDefaults(config);
        return Save(m_request.Output, config);
    }

    // The configuration as a file: "-" the standard output; a file through
    // the save that leaves the old one whole when it fails.
    CtlFaults Save(const QString &path, const DeviceConfig &config)
    {
        if (IsStandardStream(path)) {
            QByteArray bytes;
            for (const QByteArray &fileLine : ConfigFileLines(config))
                bytes += fileLine + "\r\n";
            Write(m_environment.Out, bytes);
            return {};
        }
        if (const Result target = CheckTarget(path); !target)
            return Fail(CtlFault::FileFailed, target.Message);
        if (const Result saved = SaveConfigFile(path, config); !saved)
            return Fail(CtlFault::FileFailed, AsGiven(saved.Message, path));
        return {};
    }

    CtlFaults Show()
    {
        DeviceConfig config;
        if (!OpenConfig(m_request.Files.at(0), config))
            return {CtlFault::FileFailed};
        Out(ConfigReport::ShowLines(config).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        m_json.Settings = CtlKeys::Settings(config);
        return {};
    }

    CtlFaults Diff()
    {
        DeviceConfig a;
        DeviceConfig b;
        if (!OpenConfig(m_request.Files.at(0), a) || !OpenConfig(m_request.Files.at(1), b))
            return {CtlFault::FileFailed};
        const QStringList lines = ConfigReport::DiffLines(a, b);
        for (const QString &line : lines)
            Out(line + QLatin1Char('\n'));
        m_json.Differences = CtlKeys::Differences(a, b);
        m_json.Words = lines;
        if (lines.isEmpty()) {
            Say(QStringLiteral("%1 and %2 hold the same settings.\n")
                    .arg(m_request.Files.at(0), m_request.Files.at(1)));
            return {};
        }
        return {CtlFault::Differs};
    }

    CtlFaults Export()
    {
        DeviceConfig config;
        if (!OpenConfig(m_request.Files.at(0), config))
            return {CtlFault::FileFailed};
        QByteArrayList lines;
        if (const Result recorded = CommandExport::RecordSendAll(config, lines); !recorded)
            return Fail(CtlFault::FileFailed, InFile(m_request.Files.at(0), recorded.Message));
        if (!m_request.Output.isEmpty() && !IsStandardStream(m_request.Output)) {
            // The file exactly as the configuration program's export writes it.
            if (const Result written = CommandExport::ExportCommands(config, m_request.Output); !written)
                return Fail(CtlFault::FileFailed, AsGiven(written.Message, m_request.Output));
            return {};
        }
        QByteArray bytes;
        for (const QByteArray &line : std::as_const(lines))
            bytes += line + "\r\n";
        Write(m_environment.Out, bytes);
        return {};
    }

    CtlFaults Send()
    {
        DeviceConfig config;
        if (!OpenConfig(m_request.Files.at(0), config))
            return {CtlFault::FileFailed};
        if (!m_request.ChangesFrom.isEmpty())
            return SendChangesFrom(config);
        const ReportedTransfer transfer = SendTransfer(m_request, config);
        // Values outside their lists refuse the send before the port opens.
        const Transfers::TransferPlan plan =
            Transfers::Plan([&transfer](CommandChannel &c) { return transfer(c, nullptr); });
        if (!plan.Check)
            return Fail(CtlFault::FileFailed, InFile(m_request.Files.at(0), plan.Check.Message));
        Line line(m_request, m_environment);
        if (CtlFaults failed = Open(line); !failed.isEmpty())
            return failed;
        return SendOn(line, transfer, plan);
    }

    // send FILE --changes-from BASE: for a mixer that holds BASE.
    CtlFaults SendChangesFrom(const DeviceConfig &config)
    {
        DeviceConfig base;
        if (!OpenConfig(m_request.ChangesFrom, base))
            return {CtlFault::FileFailed};
        MixerState known;
        known.Assume(base);
        const ReportedTransfer transfer = [&config, &known](CommandChannel &c, TransferReport *report) {
            return Transfers::SendChanges(c, config, known, report);
        };
        const Transfers::TransferPlan plan =
            Transfers::Plan([&transfer](CommandChannel &c) { return transfer(c, nullptr); });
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
        return SendOn(line, transfer, plan);
    }

    // Runs a planned send on an open line, with the progress; its report
    // into `done` when given.
    CtlFaults SendOn(Line &line, const ReportedTransfer &transfer, const Transfers::TransferPlan &plan,
                     TransferReport *done = nullptr)
    {
        Progress progress(QStringLiteral("Sending"), m_environment.Err, line.LineClock(),
                          ProgressShownFor(m_request, m_environment.Err));
        progress.SetTotal(plan.Commands, plan.BudgetMs);
        line.Watch(progress);
        TransferReport ownReport;
        TransferReport &report = done ? *done : ownReport;
        const Result sent = transfer(line.Channel(), &report);
        progress.Finish();
        line.Channel().SetExchangeObserver({});
        m_json.Count(report);
        m_json.Changed = report.Sent() > 0;
        return Tell(line, report, sent);
    }

    // The end of a transfer, judged from its report: its words on the
    // standard output when every command was answered, otherwise what went
    // wrong on the standard error.
    CtlFaults Tell(const Line &line, const TransferReport &report, const Result &ran)
    {
        const Outcome::TransferOutcome outcome = Outcome::Judge(report, ran);
        CtlFaults faults = CtlExit::FaultsOf(report);
        // Nothing shows that the mixer took a transfer that failed.
        if (!outcome.Status && faults.isEmpty())
            faults << CtlFault::Unanswered;
        if (faults.isEmpty()) {
            Say(outcome.Words + QLatin1Char('\n'));
            return faults;
        }
        const QString message = outcome.Status ? outcome.Words : outcome.Status.Message;
        // The words of a lost line name it already.
        Err(outcome.Kind == Outcome::Verdict::Lost ? OneLine(message) : line.About(message));
        return faults;
    }

    // The whole read-back into `config`, kept as a backup once complete,
    // with how it went in `read`; with a `scope`, the read of that alone,
    // kept nowhere. Empty faults when it completed (settings it could not
    // read are in `read.NotRead`); otherwise the reason is said, with
    // `notDone`, what that left undone ("OUT.qvx was not written.").
    CtlFaults ReadMixer(Line &line, DeviceConfig &config, ReadBack::ReadAllResult &read, const QString &notDone,
                        const ReadBack::ReadScope *scope = nullptr)
    {
        Progress progress(QStringLiteral("Reading"), m_environment.Err, line.LineClock(),
                          ProgressShownFor(m_request, m_environment.Err));
        line.Watch(progress);
        // The tool leaves the mixer as it is, also an early one, which the
        // window would hand its paging attenuation.
        ReadBack::ReadOptions options;
        options.SendEarlyPMAttenuation = false;
        const auto total = [&progress](int commands) { progress.SetTotal(commands); };
        read = scope ? ReadBack::ReadPartial(line.Channel(), config, *scope, total, options)
                     : ReadBack::ReadAll(line.Channel(), config, total, options);
        progress.Finish();
        line.Channel().SetExchangeObserver({});
        if (!read.VersionWarning.isEmpty())
            Note(line.About(read.VersionWarning));
        if (!read.Status) {
            Err(line.About(notDone.isEmpty() ? read.Status.Message : read.Status.Message + QLatin1Char(' ') + notDone));
            return FaultsOfStop(read);
        }
        if (scope)
            return {};
        // A backup that cannot be written costs the user nothing of this read.
        if (const Result backup = Backups::Write(config, m_request.Port); !backup)
            Note(QStringLiteral("warning: ") + OneLine(backup.Message));
        return {};
    }

    static bool IsEarly(const DeviceConfig &read) { return IsEarlyDevice(read.System.DeviceVersion); }

    CtlFaults Read()
    {
        if (const Result target = CheckTarget(m_request.Output); !target)
            return Fail(CtlFault::FileFailed, target.Message);
        Line line(m_request, m_environment);
        if (CtlFaults failed = Open(line); !failed.isEmpty())
            return failed;
        DeviceConfig config;
        const std::optional<ReadBack::ReadScope> scope = ScopeOf(m_request);
        // One part goes into the file as it is, the rest staying as it has it.
        if (scope && QFileInfo::exists(m_request.Output) && !OpenConfig(m_request.Output, config))
            return {CtlFault::FileFailed};
        ReadBack::ReadAllResult read;
        CtlFaults stopped = ReadMixer(line, config, read, QStringLiteral("%1 was not written.").arg(m_request.Output),
                                      scope ? &*scope : nullptr);
        m_json.Count(read.Report);
        if (!stopped.isEmpty())
            return stopped;
        m_json.Settings = CtlKeys::Settings(config);
        m_json.NotRead = CtlKeys::Keys(read.NotRead);
        // Saved also when some settings could not be read: everything else
        // that was read is in it.
        if (IsStandardStream(m_request.Output)) {
            QByteArray bytes;
            for (const QByteArray &fileLine : ConfigFileLines(config))
                bytes += fileLine + "\r\n";
            Write(m_environment.Out, bytes);
        } else if (const Result saved = SaveConfigFile(m_request.Output, config); !saved) {
            return Fail(CtlFault::FileFailed, AsGiven(saved.Message, m_request.Output));
        }
        if (IsEarly(config)) {
            const QString attenuation = SettingTable::ValueText(
                config, *SettingTable::Find(ConfigPart::System(), SettingField::PMPriorityAttenuation));
            Note(line.About(QStringLiteral("The QVR-1 (version %1) is an early mixer: it cannot report its paging mic "
                                           "priority attenuation, so %2 holds the default, %3.")
                                .arg(QString::fromLatin1(config.System.DeviceVersion), m_request.Output, attenuation)));
        }
        if (read.NotRead.isEmpty())
            return {};
        Err(line.About(Outcome::NotReadWords(read.NotRead)
                       + QStringLiteral(" %1 was written all the same: what it holds for them is not the mixer's.")
                             .arg(m_request.Output)));
        return CtlExit::FaultsOf(read.Report) << CtlFault::Unanswered;
    }

    CtlFaults Sync()
    {
        DeviceConfig config;
        if (!OpenConfig(m_request.Files.at(0), config))
            return {CtlFault::FileFailed};
        // Whatever part turns out to differ, none may hold a value that
        // cannot be sent: found now, not after a read of most of a minute.
        if (const Transfers::TransferPlan whole =
                Transfers::Plan([&config](CommandChannel &c) { return Transfers::SendAll(c, config); });
            !whole.Check)
            return Fail(CtlFault::FileFailed, InFile(m_request.Files.at(0), whole.Check.Message));
        Line line(m_request, m_environment);
        if (CtlFaults failed = Open(line); !failed.isEmpty())
            return failed;
        // With --only, what lies outside the part is taken as the file has
        // it, so nothing of it differs or goes.
        const std::optional<ReadBack::ReadScope> scope = ScopeOf(m_request);
        DeviceConfig read = scope ? config : DeviceConfig();
        ReadBack::ReadAllResult result;
        if (CtlFaults stopped =
                ReadMixer(line, read, result, QStringLiteral("Nothing was sent."), scope ? &*scope : nullptr);
            !stopped.isEmpty())
            return stopped;
        const Compared compared = CompareRead(config, read, result.NotRead);
        m_json.Differences = CtlKeys::Differences(compared.File, compared.Mixer, IsEarly(read));
        m_json.NotRead = CtlKeys::Keys(result.NotRead);
        // What could not be read is not known, so it goes out: the send's
        // answers then say whether the mixer took it.
        if (!result.NotRead.isEmpty())
            Err(line.About(Outcome::NotReadWords(result.NotRead)
                           + QStringLiteral(" They are sent as the file has them.")));
        MixerState known;
        known.ReadComplete(read, result.NotRead);
        if (scope) {
            // Also what an early mixer cannot report, outside the part.
            QList<SettingRef> outside;
            for (const ConfigPart &part : MixerState::Parts()) {
                for (int n = 0; !scope->Touches(part) && n < int(Commands::PartUnits(read, part).size()); ++n)
                    outside << SettingRef{part, n};
            }
            known.ReadPartial(read, outside, {});
        }
        const ReportedTransfer transfer = [&config, &known](CommandChannel &c, TransferReport *report) {
            return Transfers::SendChanges(c, config, known, report);
        };
        const Transfers::TransferPlan plan =
            Transfers::Plan([&transfer](CommandChannel &c) { return transfer(c, nullptr); });
        if (plan.Commands == 0) {
            Say(NothingToSend);
            return {};
        }
        TransferReport report;
        const CtlFaults sent = SendOn(line, transfer, plan, &report);
        if (sent.contains(CtlFault::LineLost) || sent.contains(CtlFault::Interrupted))
            return sent;
        for (const QString &difference : ConfigReport::DiffLines(compared.Mixer, compared.File, IsEarly(read)))
            Say(difference + QLatin1Char('\n'));
        if (IsEarly(read))
            Say(QStringLiteral("The %1 were sent as well: the QVR-1 (version %2) cannot report them.\n")
                    .arg(SettingTable::EarlyMixerUnreported(), QString::fromLatin1(read.System.DeviceVersion)));
        return ConfirmSent(line, config, read, report, known, sent);
    }

    // Reads back the settings a send of `config` went out with: what the
    // mixer shows it holds counts as taken, whatever it answered to the
    // writes; what the read cannot show rests on those answers.
    CtlFaults ConfirmSent(Line &line, const DeviceConfig &config, const DeviceConfig &read,
                          const TransferReport &report, MixerState &known, const CtlFaults &sent)
    {
        ReadBack::ReadScope scope;
        for (const UnitReport &unit : report.Units) {
            for (const int setting : unit.Settings) {
                if (unit.Part)
                    scope.Settings << SettingRef{*unit.Part, setting};
            }
        }
        known.SendEnded(report, config);
        DeviceConfig after = read;
        ReadBack::ReadAllResult check;
        if (ReadMixer(line, after, check, QString(), &scope).isEmpty()) {
            // A query that got no answer of its own takes nothing away from
            // an answered write.
            QList<SettingRef> shown;
            for (const SettingRef &setting : std::as_const(check.Read)) {
                if (!check.NotRead.contains(setting))
                    shown << setting;
            }
            known.ReadPartial(after, shown, {});
        }
        QStringList notHeld;
        for (const SettingRef &setting : std::as_const(scope.Settings)) {
            if (known.ChangedSettings(config, setting.Part).contains(setting.Setting))
                notHeld << Commands::PartUnits(config, setting.Part).at(setting.Setting).Name;
        }
        const int count = int(scope.Settings.size());
        if (notHeld.isEmpty()) {
            Say(count == 1 ? QStringLiteral("Read back: the QVR-1 holds the setting sent.\n")
                           : QStringLiteral("Read back: the QVR-1 holds the %1 settings sent.\n").arg(count));
            return {};
        }
        Err(line.About(QStringLiteral("Read back: %1 of the %2 settings sent %3 not known to be held: %4.")
                           .arg(notHeld.size())
                           .arg(count)
                           .arg(notHeld.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                           .arg(notHeld.join(QStringLiteral(", ")))));
        return sent.isEmpty() ? CtlFaults{CtlFault::Unanswered} : sent;
    }

    CtlFaults Verify()
    {
        const QString file = m_request.Files.at(0);
        DeviceConfig config;
        if (!OpenConfig(file, config))
            return {CtlFault::FileFailed};
        Line line(m_request, m_environment);
        if (CtlFaults failed = Open(line); !failed.isEmpty())
            return failed;
        // Into a record of its own: a setting the read did not reach must
        // not take the file's value and pass for equal.
        // With --only, what lies outside the part is the file's own, so it
        // shows no difference.
        const std::optional<ReadBack::ReadScope> scope = ScopeOf(m_request);
        DeviceConfig read = scope ? config : DeviceConfig();
        ReadBack::ReadAllResult result;
        CtlFaults stopped = ReadMixer(line, read, result, QString(), scope ? &*scope : nullptr);
        m_json.Count(result.Report);
        if (!stopped.isEmpty())
            return stopped;
        if (IsEarly(read))
            Note(line.About(
                QStringLiteral("The QVR-1 (version %1) is an early mixer: its %2 cannot be read and were "
                               "not compared.")
                    .arg(QString::fromLatin1(read.System.DeviceVersion), SettingTable::EarlyMixerUnreported())));
        CtlFaults faults;
        if (!result.NotRead.isEmpty()) {
            Err(line.About(Outcome::NotReadWords(result.NotRead) + QStringLiteral(" They were not compared.")));
            faults << CtlFault::NotRead;
        }
        const Compared compared = CompareRead(config, read, result.NotRead);
        const QStringList differences = ConfigReport::DiffLines(compared.File, compared.Mixer, IsEarly(read));
        for (const QString &difference : differences)
            Out(difference + QLatin1Char('\n'));
        m_json.Differences = CtlKeys::Differences(compared.File, compared.Mixer, IsEarly(read));
        m_json.NotRead = CtlKeys::Keys(result.NotRead);
        if (!differences.isEmpty()) {
            faults << CtlFault::Differs;
            m_json.Words = differences;
        }
        if (faults.isEmpty() && scope)
            Say(QStringLiteral("The QVR-1 holds %1 for %2 (nothing else was compared).\n")
                    .arg(file, Outcome::PartsWords(scope->Parts)));
        else if (faults.isEmpty())
            Say(QStringLiteral("The QVR-1 holds %1.\n").arg(file));
        return faults;
    }

    CtlFaults Version()
    {
        Line line(m_request, m_environment);
        if (CtlFaults failed = Open(line); !failed.isEmpty())
            return failed;
        DeviceConfig config;
        CommandChannel &channel = line.Channel();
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
        Err(report.Lost ? OneLine(Outcome::LostWords(report)) : line.About(asked.Message));
        CtlFaults faults = CtlExit::FaultsOf(report);
        // An answer, but not the version's.
        if (faults.isEmpty())
            faults << CtlFault::Unanswered;
        return faults;
    }

    CtlFaults OneCommand(const ReportedTransfer &transfer)
    {
        Line line(m_request, m_environment);
        if (CtlFaults failed = Open(line); !failed.isEmpty())
            return failed;
        TransferReport report;
        const Result sent = transfer(line.Channel(), &report);
        return Tell(line, report, sent);
    }

    CtlFaults Key()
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
        const InstallerKey::KeyCheck check = InstallerKey::CheckKeys(keys.Old, keys.New, keys.Repeat);
        Result sent = Result::Success();
        TransferReport report;
        if (check.Passed())
            sent = Transfers::SendKey(line.Channel(), keys.Old, keys.New, keys.Repeat, &report);
        keys.Wipe();
        for (const QString &message : check.Messages)
            Err(message);
        if (!check.Passed())
            return {CtlFault::Usage};
        return Tell(line, report, sent);
    }

    const CtlRequest &m_request;
    const CtlEnvironment &m_environment;
    CtlJsonReport &m_json;
};

} // namespace

std::unique_ptr<LinePort> OpenLine(const QString &port, QString *error)
{
    return PortProbe::OpenLine(port, error);
}

int Run(const QStringList &arguments, const CtlEnvironment &environment)
{
    const CtlParse parse = CtlArguments::Parse(arguments);
    CtlJsonReport json;
    json.Command = arguments.value(0);
    if (!parse.Ok()) {
        Write(environment.Err, QStringLiteral("qvr1ctl: %1\nTry 'qvr1ctl --help'.\n").arg(parse.Error).toLocal8Bit());
        json.Exit = CtlExit::Status({CtlFault::Usage});
        json.Errors << parse.Error;
        if (parse.JsonError)
            Write(environment.Out, CtlJson::Format(json));
        return json.Exit;
    }
    json.Exit = CtlExit::Status(Session(parse.Request, environment, json).Run());
    if (parse.Request.Json)
        Write(environment.Out, CtlJson::Format(json));
    return json.Exit;
}

} // namespace CtlRunner
