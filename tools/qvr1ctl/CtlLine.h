#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

#include "Clock.h"
#include "CommandChannel.h"
#include "CtlArguments.h"
#include "CtlConsole.h"
#include "CtlExit.h"
#include "CtlRunner.h"
#include "LinePort.h"
#include "LogFile.h"
#include "PortProbe.h"
#include "Result.h"

// What a qvr1ctl subcommand that talks to the mixer stands on: the line
// and its log, the progress shown while a transfer runs, Ctrl-C, and the
// ports that a PORT argument and the probe name.
namespace CtlRunner::detail {

void Write(std::FILE *stream, const QByteArray &bytes);

// Messages go on one line each, so a script's log reads line by line.
QString OneLine(const QString &message);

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

    // A terminal's line stays as last drawn; as lines, one more closes them,
    // so a log shows that the transfer ended and how far it got.
    void Finish();

private:
    void Draw();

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
ProgressShown ProgressShownFor(const CtlRequest &request, std::FILE *stream);

// Where the probe asks: the system's serial ports and COM1-COM4's devices.
QList<PortProbe::Candidate> ProbeCandidates(const CtlEnvironment &environment);

PortProbe::ProbeLine ProbeLineOf(const CtlEnvironment &environment, Clock &clock);

// Once a Line whose device server closed it with words of its own has
// ended: "the device server at tcp://HOST:PORT said: ...", once.
QString TakePeerSaid();

// The port, the clock, the channel and the log of one subcommand that talks
// to the mixer.
class Line
{
public:
    Line(const CtlRequest &request, const CtlEnvironment &environment);
    ~Line();

    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    // Success, or the failure and what kind of fault it is in `fault`.
    Result Open(CtlFault &fault);

    CommandChannel &Channel() { return *m_channel; }
    Clock &LineClock() { return *m_clock; }
    // The port it opened, as the messages name it.
    QString Label() const { return m_label; }

    // Told once, with the message, when a write into the --log file fails;
    // the transfer under way then stops after its exchange.
    void OnLogFailure(std::function<void(const QString &)> failed) { m_logFailed = std::move(failed); }

    // "COM1 (/dev/ttyS0): ..." so that every message names the line.
    QString About(const QString &message) const { return QStringLiteral("%1: %2").arg(m_label, OneLine(message)); }

    void Watch(Progress &progress)
    {
        m_channel->SetExchangeObserver([&progress](const QByteArray &) { progress.Step(); });
    }

private:
    // "--port auto": the one port on which a QVR-1 answers the version query.
    Result FindMixer();

    const CtlRequest &m_request;
    const CtlEnvironment &m_environment;
    SteadyClock m_ownClock;
    Clock *m_clock;
    QString m_device;
    QString m_label;
    LogFile m_log;
    std::function<void(const QString &)> m_logFailed;
    std::unique_ptr<LinePort> m_port;
    std::unique_ptr<CommandChannel> m_channel;
    // Ctrl-C asks the channel to stop while it is open.
    std::unique_ptr<CtlConsole::InterruptTrap> m_interrupts;
};

} // namespace CtlRunner::detail
