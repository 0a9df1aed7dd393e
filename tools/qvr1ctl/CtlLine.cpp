/*
 * Connects a subcommand to the mixer and shows how far its transfer has got. Line::Open must
 * succeed before Channel() or Watch() is used, because both go through the channel it creates.
 * Watch has each exchange call Progress::Step, so the Progress must live as long as exchanges can
 * still happen. What a device server said on closing outlives the Line in a variable shared within
 * this file, where TakePeerSaid picks it up.
 */
#include "CtlLine.h"

#include <algorithm>
#include <cstdio>

#include "PortAccessHint.h"
#include "PortList.h"
#include "PortLock.h"
#include "PortNames.h"

namespace CtlRunner::detail {

namespace {

// Set by the destructor of Line and emptied by TakePeerSaid; if two lines end this way before it
// is taken, the later words replace the earlier.
QString g_peerSaid;

// The device a PORT argument opens: COMn through the user's device
// assignment, anything else as a path.
QString PortDevicePath(const QString &port)
{
    // Zero stands for a name that is no COMn, and the text is then used as the device unchanged.
    const int number = PortNumberFromName(port);
    return number != 0 ? PortDevice(number) : port;
}

// "COM1 (/dev/ttyS0)" or the path itself.
QString PortLabel(const QString &port)
{
    const QString device = PortDevicePath(port);
    return device == port ? port : QStringLiteral("%1 (%2)").arg(port.toUpper(), device);
}

} // namespace

void Write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // A redrawn progress line ends without a newline, so without the flush it could stay in the
    // stream's buffer unseen.
    std::fflush(stream);
}

QString OneLine(const QString &message)
{
    return QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void Progress::Draw()
{
    if (m_shown == ProgressShown::Hidden || m_total <= 0)
        return;
    const qint64 nowMs = m_clock.NowMs();
    // The first line goes out at once because m_drawn is still false. A step 400 ms after the last
    // line prints nothing, but it has been counted and shows in the next line drawn.
    if (m_shown == ProgressShown::Lines && m_drawn && nowMs - m_lastLineMs < LineEveryMs)
        return;
    const qint64 leftMs = CommandChannel::EstimateMsLeft(m_done, m_total, nowMs - m_startMs, m_budgetMs);
    // Rounded up to whole seconds, so 61200 ms becomes 62 and shows as 1:02, and 0:00 does not
    // appear while any time is left.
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

void Progress::Finish()
{
    // The redrawn line has no newline of its own, so this one lets the next message start on a
    // fresh line.
    if (m_shown == ProgressShown::Redrawn && m_drawn)
        Write(m_stream, "\n");
    // The closing line ignores LineEveryMs, so it appears even right after another. With 7 of 12
    // commands done it reads "stopped after 7 of 12 commands" and gives no time.
    if (m_shown == ProgressShown::Lines && m_total > 0) {
        const qint64 took = (m_clock.NowMs() - m_startMs + 999) / 1000;
        const QString commands = m_total == 1 ? QStringLiteral("command") : QStringLiteral("commands");
        const QString text =
            m_done >= m_total
                ? QStringLiteral("%1: %2 of %3 %4, done in %5:%6\n")
                      .arg(m_what)
                      .arg(m_done)
                      .arg(m_total)
                      .arg(commands)
                      .arg(took / 60)
                      .arg(took % 60, 2, 10, QLatin1Char('0'))
                : QStringLiteral("%1: stopped after %2 of %3 %4\n").arg(m_what).arg(m_done).arg(m_total).arg(commands);
        Write(m_stream, text.toLocal8Bit());
    }
    m_drawn = false;
}

ProgressShown ProgressShownFor(const CtlRequest &request, std::FILE *stream)
{
    if (request.Quiet)
        return ProgressShown::Hidden;
    const bool terminal = CtlConsole::IsTerminal(stream);
    // With Verbose the log is echoed to the error stream and would break into a line redrawn in
    // place, so a terminal then gets separate lines, and just when progress was asked for.
    if (terminal && !request.Verbose)
        return ProgressShown::Redrawn;
    return request.ShowProgress ? ProgressShown::Lines : ProgressShown::Hidden;
}

QList<PortProbe::Candidate> ProbeCandidates(const CtlEnvironment &environment)
{
    // An environment with its own list of ports replaces the system's; the assigned devices are
    // added in either case.
    const QList<PortList::SystemPort> system =
        environment.SystemPorts ? environment.SystemPorts() : PortList::SystemPorts();
    return PortList::Ports(system, AssignedDevices());
}

PortProbe::ProbeLine ProbeLineOf(const CtlEnvironment &environment, Clock &clock)
{
    PortProbe::ProbeLine line;
    line.Open = environment.OpenPort;
    // The clock is held by address, so it must outlive the use of the returned line.
    line.LineClock = &clock;
    return line;
}

// The request and the environment are kept by reference and must outlive the Line. Device and
// label start out from the PORT argument, and FindMixer replaces them when the port is to be found
// by probing.
Line::Line(const CtlRequest &request, const CtlEnvironment &environment)
    : m_request(request)
    , m_environment(environment)
    , m_clock(environment.LineClock ? environment.LineClock : &m_ownClock)
    , m_device(request.Port)
    , m_label(PortLabel(request.Port))
{
}

QString TakePeerSaid()
{
    QString said;
    said.swap(g_peerSaid);
    return said;
}

Line::~Line()
{
    // A device server that said why it closed the line: its words are the
    // reason, and no command's reply.
    if (m_channel && !m_channel->LostSaid().isEmpty())
        g_peerSaid = m_channel->LostSaid();
    // The trap refers to the channel and the channel to the port, so each goes before what it
    // refers to. The words of the server had to be read above, while the channel still existed.
    m_interrupts.reset();
    m_channel.reset();
    if (m_port)
        m_port->Close();
}

Result Line::Open(CtlFault &fault)
{
    if (!m_request.LogFile.isEmpty()) {
        if (Result opened = m_log.Open(m_request.LogFile); !opened) {
            fault = CtlFault::FileFailed;
            return opened;
        }
        // Nothing goes on the line that the log the script asked for misses.
        m_log.OnFailure([this](const QString &message) {
            // The log can fail before the channel exists, hence the check. m_logFailed is looked
            // up at the moment of failure, so OnLogFailure may be called before or after Open.
            if (m_channel)
                m_channel->RequestCancel();
            if (m_logFailed)
                m_logFailed(message);
        });
    }
    // This has to come before the port is opened, since a mixer that is found sets the device to
    // open and the label used in messages.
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
    // With Verbose alone the log has no file but still echoes, so the channel needs it; with
    // neither, the channel is given no log.
    const bool logged = !m_request.LogFile.isEmpty() || m_request.Verbose;
    m_channel = std::make_unique<CommandChannel>(*m_port, *m_clock, logged ? &m_log : nullptr);
    // Only from --fast: the window's choice for a COM port is not the line's.
    m_channel->SetFastLine(m_request.Fast);
    // Created last because it needs the finished channel; an interrupt before this point does not
    // reach the channel through it.
    m_interrupts = std::make_unique<CtlConsole::InterruptTrap>(*m_channel);
    return Result::Success();
}

Result Line::FindMixer()
{
    const QList<PortProbe::Answer> answers =
        PortProbe::Probe(ProbeCandidates(m_environment), ProbeLineOf(m_environment, *m_clock));
    QString error;
    const PortProbe::Answer *found = PortProbe::OnlyAnswer(answers, &error);
    if (!found) {
        // When nothing answered there is no port to choose, so the advice to name one is added
        // just for two or more answers.
        if (std::count_if(answers.begin(), answers.end(), [](const auto &a) { return a.Answered; }) > 1)
            error += QStringLiteral(". Name the one to use with --port");
        return Result::Failure(QStringLiteral("--port auto: ") + error);
    }
    m_device = found->Where.Device;
    m_label = PortProbe::Label(found->Where);
    return Result::Success();
}

} // namespace CtlRunner::detail
