#pragma once

#include <memory>

#include "Clock.h"
#include "HoldingPort.h"
#include "LineWorker.h"
#include "MixerSimulator.h"
#include "PullablePort.h"
#include "SimulatorLine.h"

// The project's simulated mixer on the far end of a line worker, in virtual
// time, for tests that drive the window or the line the way a user would
// without waiting for real time. Between the worker and the mixer lie a hold
// (to look at the window while a transfer is under way) and a cable that can
// be pulled out. The worker goes to whoever takes it (the window); the mixer,
// the clock, the hold and the cable stay here and must outlive it.
// The mixer is the line thread's while a job runs: look at it only once the
// transfer has ended.
struct SimulatedLine
{
    explicit SimulatedLine(const SimulatorOptions &options = {})
        : Mixer(options)
    {
        auto cable = std::make_unique<PullablePort>(std::make_unique<SimulatorLine>(Mixer, Clock));
        Cable = cable.get();
        auto held = std::make_unique<HoldingPort>(std::move(cable));
        Hold = held.get();
        Worker = std::make_unique<LineWorker>(std::move(held), &Clock);
    }

    // Hands the worker over; once taken, the holder must end first.
    std::unique_ptr<LineWorker> TakeWorker() { return std::move(Worker); }

    MixerSimulator Mixer;
    VirtualClock Clock;
    HoldingPort *Hold = nullptr;   // owned by the worker
    PullablePort *Cable = nullptr; // owned by the worker
    std::unique_ptr<LineWorker> Worker;
};
