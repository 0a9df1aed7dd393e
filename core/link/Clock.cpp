/*
 * Measures real time from each clock's construction, and virtual time as an atomic counter that
 * waits and advances move forward.
 */
#include "Clock.h"

#include <thread>

SteadyClock::SteadyClock()
    : m_start(std::chrono::steady_clock::now())
{
}

qint64 SteadyClock::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - m_start).count();
}

void SteadyClock::WaitUntil(qint64 deadlineMs)
{
    std::this_thread::sleep_until(m_start + std::chrono::milliseconds(deadlineMs));
}

void VirtualClock::WaitUntil(qint64 deadlineMs)
{
    qint64 now = m_now.load();
    // A failed exchange reloads now, so time another thread has moved past the deadline is not set
    // back.
    while (deadlineMs > now && !m_now.compare_exchange_weak(now, deadlineMs)) {
    }
}

void VirtualClock::Advance(qint64 ms)
{
    if (ms > 0)
        m_now += ms;
}
