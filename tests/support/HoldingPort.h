#pragma once

#include <atomic>
#include <memory>

#include <QSemaphore>

#include "LinePort.h"

// A line port that passes everything to another one and can hold the line
// thread just before the reply of exchange `HoldAt` (counted from 1 since
// the port was made) is read, until the test lets it go: a transfer in
// virtual time is over in milliseconds, and a test that wants to look at the
// window while one is under way stops it there.
class HoldingPort final : public LinePort
{
public:
    explicit HoldingPort(std::unique_ptr<LinePort> inner)
        : m_inner(std::move(inner))
    {
    }

    ~HoldingPort() override { Release(); }

    bool Open(int port) override { return m_inner->Open(port); }
    void Close() override { m_inner->Close(); }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    qint64 Write(const QByteArray &bytes) override { return m_inner->Write(bytes); }
    QByteArray Read() override { return ReadUntil({}); }
    QByteArray ReadUntil(const ReplyEnded &ended) override
    {
        if (++m_reads == HoldAt.load()) {
            Reached.release();
            // Bounded, so a test that failed while the line was held still
            // gets its line thread back and can end.
            Go.tryAcquire(1, 30000);
        }
        return m_inner->ReadUntil(ended);
    }
    QString OpenError() const override { return m_inner->OpenError(); }
    QString Device() const override { return m_inner->Device(); }
    QString Name() const override { return m_inner->Name(); }
    bool IsGone() const override { return m_inner->IsGone(); }

    // Waits, handling no events, until the line is held; false after `ms`.
    bool WaitHeld(int ms) { return Reached.tryAcquire(1, ms); }
    // Lets the held exchange go on, and every later one.
    void Release()
    {
        HoldAt = -1;
        Go.release();
    }

    std::atomic<int> HoldAt{-1};
    QSemaphore Reached;
    QSemaphore Go;

private:
    std::unique_ptr<LinePort> m_inner;
    int m_reads = 0; // line thread only
};
