#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include "MixerSimulator.h"

// What a simulated mixer got since its arrivals were last cleared: every
// byte in the order it came, and the framed commands that are no query.
inline QByteArray Received(const MixerSimulator &mixer)
{
    QByteArray bytes;
    for (const MixerSimulator::Arrival &arrival : mixer.Arrivals())
        bytes += arrival.Bytes;
    return bytes;
}

inline QByteArrayList Writes(const MixerSimulator &mixer)
{
    const QByteArray bytes = Received(mixer);
    QByteArrayList writes;
    qsizetype from = 0;
    for (qsizetype end = bytes.indexOf("/>"); end >= 0; end = bytes.indexOf("/>", from)) {
        const QByteArray framed = bytes.mid(from, end + 2 - from);
        if (!framed.endsWith("Q/>"))
            writes << framed;
        from = end + 2;
    }
    return writes;
}
