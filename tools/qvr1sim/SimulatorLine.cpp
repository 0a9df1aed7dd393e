/*
 * Joins the mixer to a clock so that a read takes as long as it would on a serial port. Write
 * hands bytes to the mixer at the present time, and ReadMixerReplies steps the clock from one due
 * reply to the next. Bytes beyond one read stay in the held buffer for the next.
 */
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
    return ReadMixerReplies(
        m_mixer, m_clock, m_incoming, [this](qint64 atMs) { Receive(atMs); }, ended);
}

QByteArray ReadMixerReplies(MixerSimulator &mixer, Clock &clock, QByteArray &held,
                            const std::function<void(qint64 atMs)> &receive, const LinePort::ReplyEnded &ended)
{
    const qint64 deadline = clock.NowMs() + LinePort::ReadTimeoutMs;
    receive(clock.NowMs());
    // The test sees only the bytes this read would return; without one, as from Read, size alone
    // decides.
    const auto done = [&held, &ended] {
        return held.size() >= LinePort::ReadSize || (ended && !held.isEmpty() && ended(held.left(LinePort::ReadSize)));
    };
    while (!done()) {
        const qint64 due = mixer.NextReplyDueMs();
        // A reply due after the deadline stays queued in the mixer for a later read.
        if (due < 0 || due > deadline)
            break;
        clock.WaitUntil(due);
        receive(due);
    }
    // A read that found no end lasts the full timeout, even when nothing is coming.
    if (!done())
        clock.WaitUntil(deadline);
    const QByteArray read = held.left(LinePort::ReadSize);
    held.remove(0, read.size());
    return read;
}

void SimulatorLine::Receive(qint64 atMs)
{
    m_incoming += m_mixer.TakeReplies(atMs);
    // A full receive buffer loses what comes after, as a serial port does.
    m_incoming.truncate(ReceiveBufferLength);
}
