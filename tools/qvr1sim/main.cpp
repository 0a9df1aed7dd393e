// qvr1sim: a QVR-1 mixer on a pseudo-terminal or a TCP port, for trying the
// configuration program and its tests without the hardware. It runs until
// SIGINT, SIGTERM or SIGHUP; stdin is not read, so it can run in the
// background of a script.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "ConfigFile.h"
#include "DeviceServer.h"
#include "LineSpeed.h"
#include "MixerSimulator.h"
#include "PseudoTerminal.h"
#include "QvrVersion.h"
#include "TcpServerLine.h"

namespace {

// How long the front end leaves the line alone once it has seen that no
// program holds the port, before it looks again.
constexpr int NoPeerPollMs = 10;

int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

bool InstallSignals()
{
    if (::pipe(g_signalPipe) != 0)
        return false;
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

void Fail(const QString &message)
{
    std::fprintf(stderr, "qvr1sim: %s\n", qPrintable(message));
}

// The bytes as one trace line: printable characters as they are, others as \xHH.
QByteArray Printable(const QByteArray &bytes)
{
    QByteArray out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return out;
}

// Hides the digits of an installer key change ("SY,K" and eight digits) and
// of the mixer's echo of it, as the program's log does, also when the
// command comes in pieces, in either letter case or with blanks in it.
// One for each direction of the line.
class KeyMask
{
public:
    QByteArray Apply(const QByteArray &bytes)
    {
        QByteArray shown = bytes;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const char c = shown.at(i);
            if (c == ' ')
                continue;
            if (m_digitsLeft > 0 && c >= '0' && c <= '9') {
                shown[i] = '*';
                --m_digitsLeft;
                continue;
            }
            m_digitsLeft = 0;
            m_recent += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (m_recent.size() > 4)
                m_recent.remove(0, m_recent.size() - 4);
            if (m_recent == "sy,k")
                m_digitsLeft = 2 * 4;
        }
        return shown;
    }

private:
    int m_digitsLeft = 0;
    QByteArray m_recent;
};

// "rx <ms since start> <byte count> <bytes>" and the same with "tx".
void Trace(const char *direction, qint64 atMs, const QByteArray &bytes)
{
    static KeyMask received;
    static KeyMask sent;
    KeyMask &mask = direction[0] == 'r' ? received : sent;
    std::fprintf(stderr, "%s %lld %lld %s\n", direction, static_cast<long long>(atMs),
                 static_cast<long long>(bytes.size()), Printable(mask.Apply(bytes)).constData());
    std::fflush(stderr);
}

// A link left by an earlier run is replaced; anything else at the path is not
// touched.
bool MakeLink(const QString &target, const QString &link)
{
    const QByteArray path = QFile::encodeName(link);
    struct stat info = {};
    if (::lstat(path.constData(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            Fail(QStringLiteral("%1 exists and is not a symbolic link; not replaced").arg(link));
            return false;
        }
        ::unlink(path.constData());
    }
    if (::symlink(QFile::encodeName(target).constData(), path.constData()) != 0) {
        Fail(QStringLiteral("cannot link %1: %2").arg(link, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

void RemoveLink(const QString &target, const QString &link)
{
    char buffer[4096];
    const QByteArray path = QFile::encodeName(link);
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    if (n > 0 && QFile::decodeName(QByteArray(buffer, int(n))) == target)
        ::unlink(path.constData());
}

// Milliseconds since the mixer was switched on: the times of the trace and
// of the mixer's timing model.
class Uptime
{
public:
    qint64 NowMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// What goes out on the line: the replies in order, and with --flood "A"s
// whenever the line takes more and no reply is waiting. Only what the line
// takes is written, so the loop never stalls on a full line; the replies
// waiting are bounded.
class Outgoing
{
public:
    // Replies beyond this many waiting bytes are lost, as in a mixer whose
    // transmit buffer is full.
    static constexpr int ReplyBacklogLimit = 64 * 1024;
    // "A"s written at once before the loop looks at the line again.
    static constexpr int FloodChunk = 16 * 1024;

    explicit Outgoing(bool flood)
        : m_flood(flood)
    {
    }

    void Queue(const QByteArray &replies) { m_replies += replies.left(ReplyBacklogLimit - m_replies.size()); }
    // Nobody holds the line: what was waiting is lost on the cable.
    void Drop() { m_replies.clear(); }
    bool HasBytes() const { return m_flood || !m_replies.isEmpty(); }

    template <typename Line>
    void Send(Line &line, bool trace, qint64 nowMs)
    {
        if (!m_replies.isEmpty()) {
            const qint64 written = line.Write(m_replies);
            if (trace && written > 0)
                Trace("tx", nowMs, m_replies.left(written));
            m_replies.remove(0, written);
        }
        if (m_flood && m_replies.isEmpty()) {
            static const QByteArray chunk(FloodChunk, 'A');
            line.Write(chunk);
        }
    }

private:
    bool m_flood;
    QByteArray m_replies;
};

// How long the loop may sleep: until `limit` (-1 for ever) or the next reply.
int PollTimeout(const MixerSimulator &mixer, qint64 limit, qint64 now)
{
    const qint64 due = mixer.NextReplyDueMs();
    if (due >= 0)
        limit = limit < 0 ? qMax<qint64>(0, due - now) : qMin(limit, qMax<qint64>(0, due - now));
    return int(limit);
}

// "line MS BAUD": the speed the pseudo-terminal was set to, whenever it
// changes, so a trace shows at what speed each command came.
void TraceSpeed(int master, quint32 &shown, qint64 atMs)
{
    const quint32 speed = LineSpeed(master);
    if (speed == shown)
        return;
    shown = speed;
    std::fprintf(stderr, "line %lld %u baud\n", static_cast<long long>(atMs), speed);
    std::fflush(stderr);
}

void ServePseudoTerminal(MixerSimulator &mixer, PseudoTerminal &line, Outgoing &out, bool trace)
{
    const Uptime uptime;
    // Shown at the first bytes that come, and at every change after.
    quint32 speed = std::numeric_limits<quint32>::max();
    qint64 noPeerUntilMs = -1;
    bool running = true;
    while (running) {
        qint64 now = uptime.NowMs();
        const bool watchLine = now >= noPeerUntilMs;
        const int timeout = PollTimeout(mixer, watchLine ? -1 : noPeerUntilMs - now, now);

        const short events = POLLIN | (out.HasBytes() ? POLLOUT : 0);
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {line.MasterFd(), events, 0}};
        const int ready = ::poll(fds, watchLine ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        now = uptime.NowMs();
        if (fds[0].revents & POLLIN)
            running = false;

        if (watchLine && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (trace)
                TraceSpeed(line.MasterFd(), speed, now);
            QByteArray bytes;
            PseudoTerminal::ReadState state;
            while ((state = line.Read(bytes)) == PseudoTerminal::ReadState::Data) {
                if (trace)
                    Trace("rx", now, bytes);
                mixer.Receive(bytes, now);
            }
            if (state == PseudoTerminal::ReadState::NoPeer)
                noPeerUntilMs = now + NoPeerPollMs;
        }

        // A reply for a program that has closed the port would wait for the
        // next one to open it; the mixer's was lost on the cable instead.
        out.Queue(mixer.TakeReplies(now));
        if (now >= noPeerUntilMs)
            out.Send(line, trace, now);
        else
            out.Drop();
    }
}

// One connection at a time, as a device server carries one serial line: the
// next program is taken once the one connected has gone.
// With a device server's Telnet port (`telnet`), every connection gets a
// session of its own that starts from the box's settings.
struct TelnetPort
{
    DeviceServer::Mode Mode;
    DeviceServer::LineSettings Line;
};

void ServeNetwork(MixerSimulator &mixer, TcpServerLine &line, Outgoing &out, bool trace,
                  const std::optional<TelnetPort> &telnet)
{
    const Uptime uptime;
    std::optional<DeviceServer> server;
    bool running = true;
    while (running) {
        qint64 now = uptime.NowMs();
        const int timeout = PollTimeout(mixer, -1, now);
        const bool connected = line.ClientFd() >= 0;
        // The socket's own buffer bounds what waits for the program.
        const short events = POLLIN | (connected && out.HasBytes() ? POLLOUT : 0);
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {connected ? line.ClientFd() : line.ListenFd(), events, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        now = uptime.NowMs();
        if (fds[0].revents & POLLIN)
            running = false;

        if (!connected && (fds[1].revents & POLLIN)) {
            if (line.Accept() && telnet) {
                server.emplace(telnet->Mode, telnet->Line);
                out.Queue(server->Greeting());
            }
        } else if (connected && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            QByteArray bytes;
            while (line.Read(bytes) == TcpServerLine::ReadState::Data) {
                if (server) {
                    bytes = server->FromClient(bytes);
                    out.Queue(server->TakeAnswers());
                    if (trace && server->TakeLineChanged())
                        std::fprintf(stderr, "line %lld %s\n", static_cast<long long>(now),
                                     qPrintable(server->LineWords()));
                    if (!bytes.isEmpty() && !server->LineFitsMixer()) {
                        if (trace)
                            std::fprintf(stderr, "noise %lld %lld at %s: the mixer hears noise and answers nothing\n",
                                         static_cast<long long>(now), static_cast<long long>(bytes.size()),
                                         qPrintable(server->LineWords()));
                        continue;
                    }
                }
                if (bytes.isEmpty())
                    continue;
                if (trace)
                    Trace("rx", now, bytes);
                mixer.Receive(bytes, now);
            }
        }

        // With nobody connected a reply is lost, as on a cable nobody holds.
        const QByteArray replies = mixer.TakeReplies(now);
        if (server) {
            // The trace shows the mixer's bytes, not the Telnet around them.
            if (trace && !replies.isEmpty() && line.ClientFd() >= 0)
                Trace("tx", now, replies);
            out.Queue(server->ToClient(replies));
        } else {
            out.Queue(replies);
        }
        if (line.ClientFd() >= 0) {
            out.Send(line, trace && !server, now);
        } else {
            out.Drop();
            server.reset();
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvr1sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QVR1_VERSION));

    // --version is the mixer's software version here, so the simulator's
    // own version heads its help instead.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("qvr1sim " QVR1_VERSION "\n"
                       "A QVR-1 mixer on a pseudo-terminal. Prints the device to open on its first line\n"
                       "of output, then answers commands on it like the mixer, until SIGINT (Ctrl+C),\n"
                       "SIGTERM or SIGHUP; stdin is not read. The port may be closed and opened again.\n"
                       "With --tcp it is reached like a mixer behind a serial device server instead, and\n"
                       "its first line is the address to open, such as tcp://127.0.0.1:4001.\n"
                       "Like the mixer it reads through a 16-character buffer: a command of 16 characters\n"
                       "or more must come in pieces of 16, each followed by a pause (120 ms is enough),\n"
                       "or it is refused. Refusals contain \"!\". The installer key starts at the factory\n"
                       "key 5768."));
    parser.addHelpOption();
    const QCommandLineOption versionOption(
        QStringLiteral("version"),
        QStringLiteral("Software version the mixer reports, four characters (default 1.05). "
                       "1.04 and lower is an early mixer: no labels, no gate queries, no PM,Q."),
        QStringLiteral("X"), QString::fromLatin1(MixerSimulator::DefaultVersion));
    const QCommandLineOption linkOption(
        QStringLiteral("link"), QStringLiteral("Also make a symbolic link to the device at PATH (removed on exit)."),
        QStringLiteral("PATH"));
    const QCommandLineOption loadOption(
        QStringLiteral("load"),
        QStringLiteral("Start with the settings of a configuration file; they are also the stored "
                       "defaults that SY,R brings back in power-up mode Default."),
        QStringLiteral("FILE.qvx"));
    const QCommandLineOption saveOption(QStringLiteral("save"),
                                        QStringLiteral("Write the mixer's settings to a configuration file on exit."),
                                        QStringLiteral("FILE.qvx"));
    const QCommandLineOption keyOption(
        QStringLiteral("key"),
        QStringLiteral("Installer key to start with, four digits 1-8 (default the factory key)."),
        QStringLiteral("KEY"), QString::fromLatin1(MixerSimulator::FactoryInstallerKey));
    const QCommandLineOption silentOption(
        QStringLiteral("silent"),
        QStringLiteral("Take commands but never answer, like a mixer whose transmit line is broken."));
    const QCommandLineOption silentWritesOption(
        QStringLiteral("silent-writes"),
        QStringLiteral("Answer queries, but carry out every other command without answering it: a mixer "
                       "whose answers to writes are lost, so that only a read shows what it holds."));
    const QCommandLineOption delayOption(
        QStringLiteral("delay"),
        QStringLiteral("Send each reply MS milliseconds late. The program waits 100 ms and then reads for "
                       "100 ms, so from 200 on a reply lands in the next command's read (a command of 16 "
                       "characters or more waits 250 ms longer)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption baudOption(
        QStringLiteral("baud"),
        QStringLiteral("Send the replies at the line's own speed, 10 bits a character at 9600 baud (about "
                       "1 ms a character), one after another, instead of each whole at once; with --delay "
                       "the delay comes first."));
    const QCommandLineOption dropOption(QStringLiteral("drop"), QStringLiteral("Drop every Nth reply (0: none)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption longOption(
        QStringLiteral("long"),
        QStringLiteral("Pad every reply to 80 bytes, beyond the 64 the program reads at once."));
    const QCommandLineOption longRefusalsOption(
        QStringLiteral("long-refusals"),
        QStringLiteral("Pad every refusal with blanks before its \"!\" to 90 bytes, so that the \"!\" "
                       "lies beyond the 64 bytes the program reads at once."));
    const QCommandLineOption cutOption(
        QStringLiteral("cut"),
        QStringLiteral("Send only the first N bytes of every reply, so that its \"/>\" never comes "
                       "(a reply of N bytes or fewer goes whole; 0: none cut). Applies to --long and "
                       "--noise replies too."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption noiseOption(
        QStringLiteral("noise"),
        QStringLiteral("Answer every command with 10 to 60 random bytes instead of its reply: never "
                       "\"/>\", about a third of them with a \"!\". The same every run."));
    const QCommandLineOption floodOption(
        QStringLiteral("flood"),
        QStringLiteral("Send \"A\"s without end, as fast as the line takes them, whether asked or not; "
                       "replies still go out in between. --trace shows the replies, not the flood."));
    const QCommandLineOption report14Option(
        QStringLiteral("report-14"), QStringLiteral("Report the HLX zone offset 104 as \"14\", as some mixers do."));
    const QCommandLineOption refuseOption(
        QStringLiteral("refuse"),
        QStringLiteral("Refuse every command whose body starts with PREFIX (such as Z3.MU,L), without "
                       "carrying it out, as the mixer refuses a command it does not take. May be given "
                       "more than once."),
        QStringLiteral("PREFIX"));
    const QCommandLineOption staleOption(
        QStringLiteral("stale"),
        QStringLiteral("Answer every command whose body starts with PREFIX with the reply to the command "
                       "before it (a stale echo), without carrying it out. May be given more than once."),
        QStringLiteral("PREFIX"));
    const QCommandLineOption twiceOption(
        QStringLiteral("twice"),
        QStringLiteral("Send every reply a second time, MS milliseconds after the first (0: once)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption noEchoOption(
        QStringLiteral("no-echo"),
        QStringLiteral("Put other text of the same length where a reply echoes its command; the version "
                       "reply keeps its \"<sy,vq\"."));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"),
        QStringLiteral("Print every chunk that arrives (\"rx MS COUNT BYTES\", MS since start) and every "
                       "reply sent (\"tx ...\") on stderr."));
    const QCommandLineOption tcpOption(
        QStringLiteral("tcp"),
        QStringLiteral("Listen on a TCP port instead of a pseudo-terminal: PORT on the loopback address, or "
                       "HOST:PORT (an IPv6 address in brackets); 0 picks a free port. Raw bytes, no Telnet. "
                       "One program at a time is served; the next one waits until it has disconnected."),
        QStringLiteral("[HOST:]PORT"));
    const QCommandLineOption telnetOption(
        QStringLiteral("telnet"),
        QStringLiteral("With --tcp: answer as a device server's port in Telnet mode (0xFF doubled, "
                       "the Telnet options negotiated); the line keeps the speed of --line-speed."));
    const QCommandLineOption rfc2217Option(
        QStringLiteral("rfc2217"),
        QStringLiteral("With --tcp: answer as a device server's port in RFC 2217 mode: Telnet with the COM "
                       "port control option, so the program sets the line's speed and the server reports "
                       "it. At any line speed but 9600 the mixer hears noise and answers nothing."));
    const QCommandLineOption lineSpeedOption(
        QStringLiteral("line-speed"),
        QStringLiteral("With --telnet or --rfc2217: the device server's serial side at the start of "
                       "each connection, in baud (default 9600)."),
        QStringLiteral("BAUD"), QStringLiteral("9600"));
    parser.addOptions({tcpOption,          telnetOption, rfc2217Option, lineSpeedOption, versionOption,
                       linkOption,         loadOption,   saveOption,    keyOption,       silentOption,
                       silentWritesOption, delayOption,  baudOption,    dropOption,      longOption,
                       longRefusalsOption, cutOption,    noiseOption,   floodOption,     report14Option,
                       refuseOption,       staleOption,  twiceOption,   noEchoOption,    traceOption});
    parser.process(app);

    SimulatorOptions options;
    bool ok = true;
    options.Silent = parser.isSet(silentOption);
    options.SilentWrites = parser.isSet(silentWritesOption);
    options.LongReplies = parser.isSet(longOption);
    options.LongRefusals = parser.isSet(longRefusalsOption);
    options.NoiseReplies = parser.isSet(noiseOption);
    options.ReportOffset14 = parser.isSet(report14Option);
    options.LineSpeed = parser.isSet(baudOption);
    for (const QString &prefix : parser.values(refuseOption))
        options.RefusePrefixes << prefix.toLatin1();
    for (const QString &prefix : parser.values(staleOption))
        options.StalePrefixes << prefix.toLatin1();
    options.NoEchoes = parser.isSet(noEchoOption);
    options.RepeatAfterMs = parser.value(twiceOption).toInt(&ok);
    if (!ok || options.RepeatAfterMs < 0) {
        Fail(QStringLiteral("--twice wants a number of milliseconds"));
        return 2;
    }
    options.ReplyDelayMs = parser.value(delayOption).toInt(&ok);
    if (!ok || options.ReplyDelayMs < 0) {
        Fail(QStringLiteral("--delay wants a number of milliseconds"));
        return 2;
    }
    options.DropEvery = parser.value(dropOption).toInt(&ok);
    if (!ok || options.DropEvery < 0) {
        Fail(QStringLiteral("--drop wants a count"));
        return 2;
    }
    options.CutReplies = parser.value(cutOption).toInt(&ok);
    if (!ok || options.CutReplies < 0) {
        Fail(QStringLiteral("--cut wants a count of bytes"));
        return 2;
    }
    // The library counts a flood's bytes in virtual time; here the front
    // end floods the real line as fast as it takes them.
    Outgoing out(parser.isSet(floodOption));
    const QString version = parser.value(versionOption);
    if (version.size() != 4) {
        Fail(QStringLiteral("--version wants four characters, such as 1.05"));
        return 2;
    }
    const QString key = parser.value(keyOption);
    if (!MixerSimulator::IsInstallerKey(key.toLatin1())) {
        Fail(QStringLiteral("--key wants four digits from 1 to 8"));
        return 2;
    }
    const bool trace = parser.isSet(traceOption);

    MixerSimulator mixer(options);
    mixer.SetVersion(version.toLatin1());
    mixer.SetInstallerKey(key.toLatin1());
    if (parser.isSet(loadOption)) {
        DeviceConfig config;
        const Result loaded = OpenConfigFile(parser.value(loadOption), config);
        if (!loaded) {
            Fail(loaded.Message);
            return 1;
        }
        mixer.SetConfig(config);
        // What was loaded is also what "SY,R" with power-up "Default" brings back.
        mixer.Execute(QByteArrayLiteral("SY,SD"));
    }

    if (!InstallSignals()) {
        Fail(QStringLiteral("cannot set up signals"));
        return 1;
    }
    if (!parser.isSet(tcpOption)
        && (parser.isSet(telnetOption) || parser.isSet(rfc2217Option) || parser.isSet(lineSpeedOption))) {
        Fail(QStringLiteral("--telnet, --rfc2217 and --line-speed are modes of --tcp"));
        return 2;
    }
    if (parser.isSet(tcpOption)) {
        if (parser.isSet(linkOption)) {
            Fail(QStringLiteral("--link names a pseudo-terminal; there is none with --tcp"));
            return 2;
        }
        if (parser.isSet(telnetOption) && parser.isSet(rfc2217Option)) {
            Fail(QStringLiteral("--telnet and --rfc2217 are two modes of one port: give one"));
            return 2;
        }
        std::optional<TelnetPort> telnet;
        if (parser.isSet(telnetOption) || parser.isSet(rfc2217Option)) {
            telnet =
                TelnetPort{parser.isSet(rfc2217Option) ? DeviceServer::Mode::ComPort : DeviceServer::Mode::Telnet, {}};
            const uint baud = parser.value(lineSpeedOption).toUInt(&ok);
            if (!ok || baud == 0) {
                Fail(QStringLiteral("--line-speed wants a speed in baud, such as 9600"));
                return 2;
            }
            telnet->Line.Baud = baud;
        }
        TcpServerLine line;
        QString error;
        if (!line.Listen(parser.value(tcpOption), error)) {
            Fail(error);
            return error.startsWith(QLatin1String("--tcp")) ? 2 : 1;
        }
        // The address as the program opens it: the scheme names the mode.
        QString address = line.Address();
        if (telnet)
            address.replace(0, 3,
                            telnet->Mode == DeviceServer::Mode::ComPort ? QStringLiteral("rfc2217")
                                                                        : QStringLiteral("telnet"));
        std::printf("%s\n", qPrintable(address));
        std::fflush(stdout);
        ServeNetwork(mixer, line, out, trace, telnet);
    } else {
        PseudoTerminal line;
        QString error;
        if (!line.Open(error)) {
            Fail(error);
            return 1;
        }
        const QString link = parser.value(linkOption);
        if (!link.isEmpty() && !MakeLink(line.SlavePath(), link))
            return 1;
        std::printf("%s\n", qPrintable(line.SlavePath()));
        std::fflush(stdout);
        ServePseudoTerminal(mixer, line, out, trace);
        if (!link.isEmpty())
            RemoveLink(line.SlavePath(), link);
    }

    if (parser.isSet(saveOption)) {
        const Result saved = SaveConfigFile(parser.value(saveOption), mixer.Config());
        if (!saved) {
            Fail(saved.Message);
            return 1;
        }
    }
    return 0;
}
