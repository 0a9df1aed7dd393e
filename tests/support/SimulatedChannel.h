#pragma once

#include <QByteArrayList>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "MixerSimulator.h"
#include "SimulatorLine.h"

// The simulated mixer, holding `holding`, on a bare command channel in
// virtual time: for tests of what the protocol sends and reads, without a
// line worker. SimulatedLine is the same behind the worker the window takes.
struct SimulatedChannel
{
    explicit SimulatedChannel(const DeviceConfig &holding, const QByteArray &version = MixerSimulator::DefaultVersion)
        : port(mixer, clock)
        , channel(port, clock)
    {
        mixer.SetConfig(holding);
        mixer.SetVersion(version);
    }

    // The bodies sent since the channel had sent `from` commands.
    QByteArrayList BodiesSince(qsizetype from) const
    {
        QByteArrayList bodies;
        for (const QByteArray &framed : channel.SentCommands().mid(from))
            bodies << framed.mid(1, framed.size() - 3);
        return bodies;
    }

    MixerSimulator mixer;
    VirtualClock clock;
    SimulatorLine port;
    CommandChannel channel;
};
