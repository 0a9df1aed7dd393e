#include "SimulatorLine.h"

#include "Clock.h"
#include "MixerSimulator.h"

SimulatorLine::SimulatorLine(MixerSimulator &mixer, Clock &clock)
    : m_mixer(mixer)
    , m_clock(clock)
{
}

bool SimulatorLine::Open(int port)
{
    m_open = port >= 1 && port <= 4;
    return m_open;
}

void SimulatorLine::Close()
{
    m_open = false;
}

qint64 SimulatorLine::Write(const QByteArray &bytes)
{
    if (!m_open)
        return 0;
    m_mixer.Receive(bytes, m_clock.NowMs());
    return bytes.size();
}

QByteArray SimulatorLine::Read()
{
    return ReadUntil({});
}

QByteArray SimulatorLine::ReadUntil(const ReplyEnded &ended)
{
    if (!m_open)
        return {};
    const qint64 deadline = m_clock.NowMs() + ReadTimeoutMs;
    Receive(m_clock.NowMs());
    const auto done = [this, &ended] {
        return m_incoming.size() >= ReadSize || (ended && !m_incoming.isEmpty() && ended(m_incoming.left(ReadSize)));
    };
    while (!done()) {
        const qint64 due = m_mixer.NextReplyDueMs();
        if (due < 0 || due > deadline)
            break;
        m_clock.WaitUntil(due);
        Receive(due);
    }
    if (!done())
        m_clock.WaitUntil(deadline);
    const QByteArray read = m_incoming.left(ReadSize);
    m_incoming.remove(0, read.size());
    return read;
}

void SimulatorLine::Receive(qint64 atMs)
{
    m_incoming += m_mixer.TakeReplies(atMs);
    // A full receive buffer loses what comes after, as a serial port does.
    m_incoming.truncate(ReceiveBufferLength);
}
