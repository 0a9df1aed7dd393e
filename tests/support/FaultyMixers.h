#pragma once

#include <QByteArrayList>

#include "MixerSimulator.h"

// The simulated mixers that misbehave in the ways the transfer tests ask of
// them, named once for the tables of the protocol, the window and qvr1ctl.
namespace FaultyMixers {

// Refuses every command that begins with one of `prefixes`, and with
// `dropEvery` also leaves every so many unanswered.
inline SimulatorOptions Refusing(const QByteArrayList &prefixes, int dropEvery = 0)
{
    SimulatorOptions options;
    options.RefusePrefixes = prefixes;
    options.DropEvery = dropEvery;
    return options;
}

// Answers nothing.
inline SimulatorOptions Silent()
{
    SimulatorOptions options;
    options.Silent = true;
    return options;
}

// Leaves every `every`th command unanswered.
inline SimulatorOptions Dropping(int every)
{
    SimulatorOptions options;
    options.DropEvery = every;
    return options;
}

// Sends only the first `bytes` of every reply, so its end never comes, and
// with `dropEvery` also leaves every so many unanswered.
inline SimulatorOptions Cutting(int bytes, int dropEvery = 0)
{
    SimulatorOptions options;
    options.CutReplies = bytes;
    options.DropEvery = dropEvery;
    return options;
}

} // namespace FaultyMixers
