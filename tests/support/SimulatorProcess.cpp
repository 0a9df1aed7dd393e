/*
 * Runs the simulator as a child process and takes the device it opened from its first output line,
 * while its stderr goes to a temporary file. Stopping and waiting go through QProcess; pausing,
 * resuming and killing send signals by the stored process number, guarded by an atomic flag.
 * ParseTrace turns the trace text into bytes with arrival times.
 */
#include "SimulatorProcess.h"

#include <signal.h>
#include <sys/types.h>

#include <QFile>
#include <QRegularExpression>

SimulatorProcess::SimulatorProcess(const QStringList &arguments, Line line)
    : m_line(line)
{
    if (m_stderr.open())
        m_process.setStandardErrorFile(m_stderr.fileName());
    QStringList options = arguments;
    if (line == Line::Network)
        options << QStringLiteral("--tcp") << QStringLiteral("0");
    m_process.start(Program(), options);
    if (!m_process.waitForStarted(5000))
        return;
    // Stays 0 when the start failed, so IsReady() is false and Signal() sends nothing.
    m_pid = m_process.processId();
    // The first line it prints names the device or the address.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
    }
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess()
{
    Stop();
}

QString SimulatorProcess::Program()
{
    return QStringLiteral(QVR1SIM_PATH);
}

bool SimulatorProcess::IsReady() const
{
    if (m_line == Line::Network)
        return m_pid > 0 && m_device.contains(QLatin1String("://"));
    return m_pid > 0 && m_device.startsWith(QLatin1Char('/'));
}

bool SimulatorProcess::Stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            // A process ended this way did not exit normally, so Stop() then returns false.
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_gone.store(true);
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QByteArray SimulatorProcess::StandardError() const
{
    QFile file(m_stderr.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SimulatorProcess::Pause()
{
    Signal(SIGSTOP);
}

void SimulatorProcess::Resume()
{
    Signal(SIGCONT);
}

void SimulatorProcess::Kill()
{
    Signal(SIGKILL);
    m_gone.store(true);
}

bool SimulatorProcess::WaitGone()
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(5000);
}

void SimulatorProcess::Signal(int signal)
{
    // Once it is gone its number may belong to another process.
    if (m_pid > 0 && !m_gone.load())
        ::kill(pid_t(m_pid), signal);
}

namespace {

// The trace writes bytes other than printable ones (and "\") as \xHH.
QByteArray Unescaped(const QByteArray &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound makes sure both digits are there. "\x41" becomes "A": i moves on by 3 here and
        // by 1 in the loop, four characters in all.
        if (text.at(i) == '\\' && i + 3 < text.size() && text.at(i + 1) == 'x') {
            bytes += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            bytes += text.at(i);
        }
    }
    return bytes;
}

} // namespace

// A trace line: "rx MS COUNT BYTES".
ArrivalStream ParseTrace(const QByteArray &trace)
{
    static const QRegularExpression line(QStringLiteral("^rx (\\d+) (\\d+) (.*)$"));
    ArrivalStream stream;
    for (const QByteArray &text : trace.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(text));
        if (!m.hasMatch())
            continue;
        const QByteArray bytes = Unescaped(m.captured(3).toLatin1());
        // One line that decodes to another length than its count empties the whole result: "rx 5 2
        // A" holds one byte, not 2.
        if (bytes.size() != m.captured(2).toInt())
            return {};
        stream.Bytes += bytes;
        // Repeats the time for each byte, so Bytes and AtMs share their index.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            stream.AtMs << m.captured(1).toLongLong();
    }
    return stream;
}
