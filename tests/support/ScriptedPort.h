#pragma once

#include <functional>

#include <QByteArrayList>
#include <QList>

#include "Clock.h"
#include "LinePort.h"

// A line port for tests in virtual time. Every complete framed command
// written is handed to `Responder`, whose answer queues up as bytes that
// the following reads deliver, 64 at a time; a read that finds fewer than
// 64 bytes lasts the full 100 ms of virtual time, as on the real line.
class ScriptedPort final : public LinePort
{
public:
    struct WriteRecord
    {
        qint64 AtMs;
        QByteArray Bytes;
    };

    explicit ScriptedPort(VirtualClock &clock);

    bool Open(int port) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;

    // Bytes that arrive on the line without a command, as a late reply would.
    void QueueReply(const QByteArray &bytes) { m_incoming += bytes; }

    std::function<QByteArray(const QByteArray &command)> Responder;
    QList<WriteRecord> Writes; // every Write call, with its virtual time
    QByteArrayList Commands;   // complete framed commands, reassembled
    int OpenedPort = 0;

private:
    VirtualClock &m_clock;
    bool m_open = true;
    QByteArray m_partial;
    QByteArray m_incoming;
};
