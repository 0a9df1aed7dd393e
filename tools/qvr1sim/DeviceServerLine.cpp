/*
 * Client bytes pass through the device server to the mixer, and replies come back through it into
 * m_toClient, which also holds the greeting and the server's answers. The reads drain that buffer,
 * waiting on the shared clock.
 */
#include "DeviceServerLine.h"

#include "Clock.h"
#include "MixerSimulator.h"
#include "SimulatorLine.h"

DeviceServerLine::DeviceServerLine(MixerSimulator &mixer, Clock &clock, DeviceServer &server)
    : m_mixer(mixer)
    , m_clock(clock)
    , m_server(server)
{
    m_toClient = m_server.Greeting();
}

bool DeviceServerLine::Open(int port)
{
    // A port outside 1 to 4 also closes a line that was open.
    m_open = port >= 1 && port <= 4;
    return m_open;
}

void DeviceServerLine::Close()
{
    m_open = false;
}

qint64 DeviceServerLine::Write(const QByteArray &bytes)
{
    if (!m_open)
        return 0;
    const QByteArray data = m_server.FromClient(bytes);
    m_toClient += m_server.TakeAnswers();
    if (m_server.LineFitsMixer())
        m_mixer.Receive(data, m_clock.NowMs());
    else
        m_lostToNoise += data.size();
    // Counts what the client handed over, even when the mixer got none of it.
    return bytes.size();
}

void DeviceServerLine::Receive(qint64 atMs)
{
    m_toClient += m_server.ToClient(m_mixer.TakeReplies(atMs));
}

QByteArray DeviceServerLine::Take()
{
    const QByteArray read = m_toClient.left(ReadSize);
    m_toClient.remove(0, read.size());
    return read;
}

QByteArray DeviceServerLine::Read()
{
    return ReadUntil({});
}

QByteArray DeviceServerLine::ReadUntil(const ReplyEnded &ended)
{
    if (!m_open)
        return {};
    return ReadMixerReplies(
        m_mixer, m_clock, m_toClient, [this](qint64 atMs) { Receive(atMs); }, ended);
}

QByteArray DeviceServerLine::ReadAvailable(int waitMs)
{
    if (!m_open)
        return {};
    Receive(m_clock.NowMs());
    if (m_toClient.isEmpty()) {
        const qint64 deadline = m_clock.NowMs() + waitMs;
        const qint64 due = m_mixer.NextReplyDueMs();
        // A negative due time means nothing is coming. At 100 with waitMs 50, a reply due at 120
        // ends the wait at 120; with none it lasts until 150.
        m_clock.WaitUntil(due >= 0 && due < deadline ? due : deadline);
        Receive(m_clock.NowMs());
    }
    return Take();
}
