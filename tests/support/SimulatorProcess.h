#pragma once

#include <atomic>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

// The simulator executable on a pseudo-terminal of its own, started as an
// installer would start it, with the options a test needs. Its stderr (the
// --trace output) goes to a file, so a long run never stalls on a full pipe.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(const QStringList &arguments = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    static QString Program();

    // Started, and it named its device.
    bool IsReady() const;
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
    qint64 m_pid = 0;
    std::atomic<bool> m_gone{false};
    QString m_device;
};
