#include "CtlRunner.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QFileInfo>

#include "Clock.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "CtlArguments.h"
#include "InstallerKey.h"
#include "KeyPrompt.h"
#include "LogFile.h"
#include "PortNames.h"
#include "ReadBack.h"
#include "SerialCom.h"
#include "Transfers.h"

namespace CtlRunner {

namespace {

void Write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void Out(const QString &text)
{
    Write(stdout, text.toLocal8Bit());
}

void Err(const QString &text)
{
    Write(stderr, QStringLiteral("qvr1ctl: ").toLocal8Bit() + text.toLocal8Bit() + '\n');
}

int Usage(const QString &message)
{
    Err(message);
    Write(stderr, "Try 'qvr1ctl --help'.\n");
    return ExitUsage;
}

// A value of the file that cannot be sent: the message names the file.
QString InFile(const QString &path, const QString &message)
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + message;
}

bool OpenConfig(const QString &path, DeviceConfig &config)
{
    const Result opened = OpenConfigFile(path, config);
    if (!opened)
        Err(opened.Message);
    return opened.Ok;
}

int Show(const CtlRequest &request)
{
    DeviceConfig config;
    if (!OpenConfig(request.Files.at(0), config))
        return ExitFailed;
    Out(ConfigReport::ShowLines(config).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return ExitOk;
}

int Diff(const CtlRequest &request)
{
    DeviceConfig a;
    DeviceConfig b;
    if (!OpenConfig(request.Files.at(0), a) || !OpenConfig(request.Files.at(1), b))
        return ExitFailed;
    const QStringList lines = ConfigReport::DiffLines(a, b);
    for (const QString &line : lines)
        Out(line + QLatin1Char('\n'));
    return lines.isEmpty() ? ExitOk : ExitFailed;
}

int Export(const CtlRequest &request)
{
    DeviceConfig config;
    if (!OpenConfig(request.Files.at(0), config))
        return ExitFailed;
    QByteArrayList lines;
    if (const Result recorded = CommandExport::RecordSendAll(config, lines); !recorded) {
        Err(InFile(request.Files.at(0), recorded.Message));
        return ExitFailed;
    }
    if (!request.Output.isEmpty()) {
        // The file exactly as the configuration program's export writes it.
        const Result written = CommandExport::ExportCommands(config, request.Output);
        if (!written)
            Err(written.Message);
        return written ? ExitOk : ExitFailed;
    }
    QByteArray bytes;
    for (const QByteArray &line : std::as_const(lines))
        bytes += line + "\r\n";
    Write(stdout, bytes);
    return ExitOk;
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

// Commands done, the total and the time left, on one line that redraws
// itself; only when someone watches the terminal.
class Progress
{
public:
    Progress(const QString &what)
        : m_what(what)
        , m_shown(isatty(STDERR_FILENO) == 1)
    {
        m_timer.start();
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
        if (m_shown && m_drawn)
            Write(stderr, "\n");
        m_drawn = false;
    }

private:
    void Draw()
    {
        if (!m_shown || m_total <= 0)
            return;
        const qint64 elapsed = m_timer.elapsed();
        qint64 leftMs = 0;
        if (m_budgetMs > 0)
            leftMs = qMax<qint64>(0, m_budgetMs - elapsed);
        else if (m_done > 0)
            leftMs = elapsed * qMax(0, m_total - m_done) / m_done;
        const qint64 left = (leftMs + 999) / 1000;
        const QString line = QStringLiteral("\r%1: %2 of %3 commands, %4:%5 left ")
                                 .arg(m_what)
                                 .arg(m_done)
                                 .arg(m_total)
                                 .arg(left / 60)
                                 .arg(left % 60, 2, 10, QLatin1Char('0'));
        Write(stderr, line.toLocal8Bit());
        m_drawn = true;
    }

    QString m_what;
    bool m_shown;
    bool m_drawn = false;
    int m_total = 0;
    int m_done = 0;
    qint64 m_budgetMs = 0;
    QElapsedTimer m_timer;
};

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

// The port, the clock, the channel and the log of one subcommand that talks
// to the mixer.
class Line
{
public:
    explicit Line(const CtlRequest &request)
        : m_request(request)
        , m_channel(m_port, m_clock)
    {
    }

    ~Line()
    {
        g_cancelChannel.store(nullptr);
        m_port.Close();
    }

    Result Open()
    {
        if (!m_request.LogFile.isEmpty()) {
            if (Result opened = m_log.Open(m_request.LogFile); !opened)
                return opened;
            m_channel.SetLog(&m_log);
        }
        if (!m_port.OpenDevice(m_request.Port))
            return Result::Failure(QStringLiteral("Cannot connect on %1: %2")
                                       .arg(PortLabel(m_request.Port), m_port.OpenError()));
        g_cancelChannel.store(&m_channel);
        std::signal(SIGINT, CancelOnSignal);
        std::signal(SIGTERM, CancelOnSignal);
        return Result::Success();
    }

    CommandChannel &Channel() { return m_channel; }

    // "COM1 (/dev/ttyS0): ..." so that every message names the line.
    QString About(const QString &message) const
    {
        return QStringLiteral("%1: %2").arg(PortLabel(m_request.Port), message);
    }

    void Watch(Progress &progress)
    {
        m_channel.SetExchangeObserver([&progress](const QByteArray &) { progress.Step(); });
    }

private:
    const CtlRequest &m_request;
    SerialCom m_port;
    SteadyClock m_clock;
    LogFile m_log;
    CommandChannel m_channel;
};

Transfers::Transfer SendTransfer(const CtlRequest &request, const DeviceConfig &config)
{
    const int position = request.OnlyPosition;
    switch (request.Only) {
    case SendPart::All:
        return [&config](CommandChannel &c) { return Transfers::SendAll(c, config); };
    case SendPart::Outputs:
        return [&config](CommandChannel &c) { return Transfers::SendAllOutputs(c, config); };
    case SendPart::Inputs:
        return [&config](CommandChannel &c) { return Transfers::SendAllInputs(c, config); };
    case SendPart::System:
        return [&config](CommandChannel &c) { return Transfers::SendSystem(c, config); };
    case SendPart::Output:
        return [&config, position](CommandChannel &c) { return Transfers::SendOutput(c, config, position); };
    case SendPart::Input:
        return [&config, position](CommandChannel &c) { return Transfers::SendInput(c, config, position); };
    }
    return {};
}

int Send(const CtlRequest &request)
{
    DeviceConfig config;
    if (!OpenConfig(request.Files.at(0), config))
        return ExitFailed;
    const Transfers::Transfer transfer = SendTransfer(request, config);
    // Values with no text on the wire refuse the send before the port opens.
    const Transfers::TransferPlan plan = Transfers::Plan(transfer);
    if (!plan.Check) {
        Err(InFile(request.Files.at(0), plan.Check.Message));
        return ExitFailed;
    }
    Line line(request);
    if (Result opened = line.Open(); !opened) {
        Err(opened.Message);
        return ExitFailed;
    }
    Progress progress(QStringLiteral("Sending"));
    progress.SetTotal(plan.Commands, plan.BudgetMs);
    line.Watch(progress);
    const Result sent = transfer(line.Channel());
    progress.Finish();
    if (!sent) {
        Err(line.About(sent.Message));
        return ExitFailed;
    }
    // What the mixer answers is not judged, but a script must not take a
    // send into a line with nothing on it for a configured mixer.
    const QByteArrayList &replies = line.Channel().ReceiveBuffer();
    if (std::all_of(replies.begin(), replies.end(), [](const QByteArray &reply) { return reply.isEmpty(); })) {
        Err(line.About(QStringLiteral("The mixer did not answer any of the %1 commands. Check connection")
                           .arg(replies.size())));
        return ExitFailed;
    }
    return ExitOk;
}

// A read takes most of a minute; a target that can never be written is
// better found before it starts. The save itself still reports the rest.
Result CheckTarget(const QString &path)
{
    const QFileInfo target(path);
    if (target.isDir())
        return Result::Failure(QStringLiteral("Cannot write %1: it is a folder").arg(path));
    if (!QFileInfo(target.absolutePath()).isDir())
        return Result::Failure(QStringLiteral("Cannot write %1: the folder %2 does not exist")
                                   .arg(path, target.absolutePath()));
    return Result::Success();
}

int Read(const CtlRequest &request)
{
    if (const Result target = CheckTarget(request.Output); !target) {
        Err(target.Message);
        return ExitFailed;
    }
    Line line(request);
    if (Result opened = line.Open(); !opened) {
        Err(opened.Message);
        return ExitFailed;
    }
    Progress progress(QStringLiteral("Reading"));
    line.Watch(progress);
    DeviceConfig config;
    const ReadBack::ReadAllResult read =
        ReadBack::ReadAll(line.Channel(), config, [&progress](int total) { progress.SetTotal(total); });
    progress.Finish();
    if (!read.VersionWarning.isEmpty())
        Err(line.About(QString(read.VersionWarning).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    if (!read.Status) {
        Err(line.About(read.Status.Message + QStringLiteral(" %1 was not written.").arg(request.Output)));
        return ExitFailed;
    }
    if (const Result saved = SaveConfigFile(request.Output, config); !saved) {
        Err(saved.Message);
        return ExitFailed;
    }
    return ExitOk;
}

int Version(const CtlRequest &request)
{
    Line line(request);
    if (Result opened = line.Open(); !opened) {
        Err(opened.Message);
        return ExitFailed;
    }
    DeviceConfig config;
    const Result asked = ReadBack::QueryVersion(line.Channel(), config);
    if (!asked) {
        Err(line.About(QString(asked.Message).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        return ExitFailed;
    }
    Out(QString::fromLatin1(config.System.DeviceVersion) + QLatin1Char('\n'));
    return ExitOk;
}

int OneCommand(const CtlRequest &request, const Transfers::Transfer &transfer)
{
    Line line(request);
    if (Result opened = line.Open(); !opened) {
        Err(opened.Message);
        return ExitFailed;
    }
    const Result sent = transfer(line.Channel());
    if (!sent) {
        Err(line.About(sent.Message));
        return ExitFailed;
    }
    return ExitOk;
}

int Key(const CtlRequest &request)
{
    // The port first: nobody should type keys for a line that is not there.
    Line line(request);
    if (Result opened = line.Open(); !opened) {
        Err(opened.Message);
        return ExitFailed;
    }
    KeyPrompt::Keys keys;
    if (const Result read = KeyPrompt::ReadKeys(keys); !read) {
        Err(read.Message);
        return ExitFailed;
    }
    const InstallerKey::KeyCheck check = InstallerKey::CheckKeys(keys.Old, keys.New, keys.Repeat);
    Result sent = Result::Success();
    if (check.Passed())
        sent = Transfers::SendKey(line.Channel(), keys.Old, keys.New, keys.Repeat);
    keys.Wipe();
    for (const QString &message : check.Messages)
        Err(message);
    if (!check.Passed())
        return ExitFailed;
    if (!sent) {
        Err(line.About(sent.Message));
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

int Run(const QStringList &arguments)
{
    const CtlParse parse = CtlArguments::Parse(arguments);
    if (!parse.Ok())
        return Usage(parse.Error);
    const CtlRequest &request = parse.Request;
    switch (request.Command) {
    case CtlCommand::Help:
        Out(CtlArguments::HelpText(request.HelpTopic));
        return ExitOk;
    case CtlCommand::Export:
        return Export(request);
    case CtlCommand::Show:
        return Show(request);
    case CtlCommand::Diff:
        return Diff(request);
    case CtlCommand::Send:
        return Send(request);
    case CtlCommand::Read:
        return Read(request);
    case CtlCommand::Version:
        return Version(request);
    case CtlCommand::SetDefaults:
        return OneCommand(request, [](CommandChannel &c) { return Transfers::SetDefaults(c); });
    case CtlCommand::Reset:
        return OneCommand(request, [](CommandChannel &c) { return Transfers::ResetMixer(c); });
    case CtlCommand::Key:
        return Key(request);
    }
    return ExitUsage;
}

} // namespace CtlRunner
