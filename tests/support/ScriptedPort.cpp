/*
 * Plays the far end of a line from a script: written bytes are cut into commands at each "/>", the
 * answers pile up in one buffer, and reads take from it while moving the shared virtual clock
 * forward.
 */
#include "ScriptedPort.h"

ScriptedPort::ScriptedPort(VirtualClock &clock)
    : m_clock(clock)
{
}

bool ScriptedPort::Open(int port)
{
    Close();
    if (port < 1 || port > 4)
        return false;
    OpenedPort = port;
    m_open = true;
    return true;
}

void ScriptedPort::Close()
{
    m_open = false;
}

qint64 ScriptedPort::Write(const QByteArray &bytes)
{
    if (!m_open)
        return 0;
    Writes.append({m_clock.NowMs(), bytes});
    m_partial += bytes;
    qsizetype end;
    while ((end = m_partial.indexOf("/>")) >= 0) {
        const QByteArray command = m_partial.left(end + 2);
        m_partial.remove(0, end + 2);
        Commands.append(command);
        if (Responder)
            m_incoming += Responder(command);
    }
    return bytes.size();
}

QByteArray ScriptedPort::Read()
{
    if (!m_open) {
        m_clock.Advance(ReadTimeoutMs);
        return {};
    }
    const QByteArray reply = m_incoming.left(ReadSize);
    m_incoming.remove(0, reply.size());
    // A reply of exactly ReadSize bytes costs no time; the next read then waits.
    if (reply.size() < ReadSize)
        m_clock.Advance(ReadTimeoutMs);
    return reply;
}
