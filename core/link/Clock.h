#pragma once

#include <atomic>
#include <chrono>

#include <QtGlobal>

// Milliseconds since a fixed start, and a blocking wait. The command channel
// reads its pauses from here, so tests can run them in virtual time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 NowMs() = 0;
    // Blocks the calling thread (without spinning and without processing
    // events) until NowMs() is no longer below `deadlineMs`.
    virtual void WaitUntil(qint64 deadlineMs) = 0;
};

// Real time from the monotonic clock.
class SteadyClock final : public Clock
{
public:
    SteadyClock();
    qint64 NowMs() override;
    void WaitUntil(qint64 deadlineMs) override;

private:
    std::chrono::steady_clock::time_point m_start;
};

// Time that moves only when somebody waits or advances it. The line thread
// waits on it while a test reads it.
class VirtualClock final : public Clock
{
public:
    qint64 NowMs() override { return m_now.load(); }
    void WaitUntil(qint64 deadlineMs) override;
    void Advance(qint64 ms);

private:
    std::atomic<qint64> m_now{0};
};
