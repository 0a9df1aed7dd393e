#pragma once

#include <atomic>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

// The simulator executable on a pseudo-terminal of its own, or on a free
// TCP port of the loopback address as behind a serial device server, started
// as an installer would start it, with the options a test needs. Its stderr
// (the --trace output) goes to a file, so a long run never stalls on a full
// pipe.
// Every byte that the simulator's --trace shows arriving, with the
// millisecond it arrived at; empty when a trace line does not add up.
struct ArrivalStream
{
    QByteArray Bytes;
    QList<qint64> AtMs;
};
ArrivalStream ParseTrace(const QByteArray &trace);

class SimulatorProcess
{
public:
    enum class Line
    {
        PseudoTerminal,
        Network, // qvr1sim --tcp 0
    };

    explicit SimulatorProcess(const QStringList &arguments = {}, Line line = Line::PseudoTerminal);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    static QString Program();

    // Started, and it named its device or address.
    bool IsReady() const;
    // What the program opens: the pseudo-terminal's device, or the address
    // "tcp://127.0.0.1:PORT".
    QString Device() const { return m_device; }

    // Ends it with SIGTERM, so it writes what --save asks for; true when it
    // exited cleanly. Main thread only.
    bool Stop();
    // What it printed on stderr so far; all of it once stopped.
    QByteArray StandardError() const;

    // The mixer hangs (Pause) and comes back (Resume); the adapter is pulled
    // out (Kill). These three work from any thread.
    void Pause();
    void Resume();
    void Kill();
    // Once killed, waits until the process is gone. Main thread only.
    bool WaitGone();

private:
    void Signal(int signal);

    QTemporaryFile m_stderr;
    QProcess m_process;
    Line m_line;
    qint64 m_pid = 0;
    std::atomic<bool> m_gone{false};
    QString m_device;
};
