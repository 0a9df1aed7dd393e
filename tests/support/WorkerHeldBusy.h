#pragma once

#include <functional>
#include <latch>

#include "CommandChannel.h"
#include "LineWorker.h"
#include "Result.h"

// Holds a line worker busy with a job of the test's own until the test lets
// it go: what is started meanwhile is refused, what is queued waits behind
// it. `atRelease` runs on the line thread once the job is let go, before it
// ends. A test that failed half-way still lets the line thread go.
class WorkerHeldBusy
{
public:
    explicit WorkerHeldBusy(LineWorker &worker, std::function<void(CommandChannel &)> atRelease = {})
        : m_started(worker.Start([this, atRelease = std::move(atRelease)](CommandChannel &channel) {
            m_running.count_down();
            m_release.wait();
            if (atRelease)
                atRelease(channel);
            return Result::Success();
        }))
    {
        if (m_started)
            m_running.wait();
    }

    ~WorkerHeldBusy() { Release(); }

    WorkerHeldBusy(const WorkerHeldBusy &) = delete;
    WorkerHeldBusy &operator=(const WorkerHeldBusy &) = delete;

    // Whether the worker took the job, and so is held.
    bool Started() const { return m_started; }

    void Release()
    {
        if (!m_released) {
            m_released = true;
            m_release.count_down();
        }
    }

private:
    std::latch m_running{1};
    std::latch m_release{1};
    bool m_released = false;
    const bool m_started;
};
