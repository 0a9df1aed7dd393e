#pragma once

#include "LinePort.h"

class Clock;

// A line with no mixer on it: every write is taken whole and every read
// finds nothing after its full 100 ms. On a virtual clock this lets a
// transfer run in an instant while its clock shows what it would take on the
// real line; in ModeRecord the port is never touched at all.
class SilentPort final : public LinePort
{
public:
    explicit SilentPort(Clock &clock);

    bool Open(int port) override;
    void Close() override;
    bool IsOpen() const override { return true; }
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;
    // A fast line's read: a mixer that answers in time has answered within
    // the wait before it, so the read ends at once.
    QByteArray ReadUntil(const ReplyEnded &ended) override;

private:
    Clock &m_clock;
};
