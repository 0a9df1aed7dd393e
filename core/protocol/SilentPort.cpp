/*
 * Takes every write and returns nothing to read, spending the read's wait on the clock it was
 * given instead of on a device.
 */
#include "SilentPort.h"

#include "Clock.h"

SilentPort::SilentPort(Clock &clock)
    : m_clock(clock)
{
}

bool SilentPort::Open(int port)
{
    return port >= 1 && port <= 4;
}

void SilentPort::Close()
{
}

qint64 SilentPort::Write(const QByteArray &bytes)
{
    return bytes.size();
}

QByteArray SilentPort::Read()
{
    m_clock.WaitUntil(m_clock.NowMs() + ReadTimeoutMs);
    return {};
}

QByteArray SilentPort::ReadUntil(const ReplyEnded &ended)
{
    if (!ended)
        return Read();
    return {};
}
