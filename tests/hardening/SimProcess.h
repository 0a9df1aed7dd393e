#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The simulator executable on a pseudo-terminal of its own, as an installer
// would start it, with the options for the fault a test is about. Stop and
// Kill work from any thread, so a test can pull the plug from inside an
// exchange.
class SimProcess
{
public:
    explicit SimProcess(const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral(QVR1SIM_PATH));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        m_pid = m_process.processId();
        // The first line of output names the device.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        m_device = QString::fromLocal8Bit(m_process.readLine().trimmed());
    }
    ~SimProcess()
    {
        Kill();
        m_process.waitForFinished(5000);
    }
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool IsReady() const { return m_pid > 0 && m_device.startsWith(QLatin1Char('/')); }
    QString Device() const { return m_device; }

    // The mixer stops taking and answering anything, as if it had hung.
    void Stop() { Signal(SIGSTOP); }
    void Continue() { Signal(SIGCONT); }
    // The adapter pulled out: the far end of the line is gone.
    void Kill()
    {
        Signal(SIGKILL);
        m_dead.store(true);
    }
    // Waits until the simulator traces a chunk arriving, that is until some
    // program has the line open and talks on it. Needs "--trace".
    bool WaitForTraffic(int ms = 5000)
    {
        m_process.setReadChannel(QProcess::StandardError);
        QByteArray seen;
        while (!seen.contains("rx ")) {
            if (!m_process.bytesAvailable() && !m_process.waitForReadyRead(ms))
                return false;
            seen += m_process.readAll();
        }
        return true;
    }
    // Once killed: waits until the process is gone (main thread only).
    bool WaitGone() { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(5000); }

private:
    void Signal(int signal)
    {
        // Once it is dead its number may go to another process.
        if (m_pid > 0 && !m_dead.load())
            ::kill(pid_t(m_pid), signal);
    }

    QProcess m_process;
    qint64 m_pid = 0;
    std::atomic<bool> m_dead{false};
    QString m_device;
};
