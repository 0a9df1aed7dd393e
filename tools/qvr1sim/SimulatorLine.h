#pragma once

#include <QByteArray>

#include "LinePort.h"

class Clock;
class MixerSimulator;

// The simulated mixer on the end of a line port, without a pseudo-terminal:
// writes reach the simulator at the clock's present time and reads wait on
// the clock for the replies as a serial port would (64 bytes or 100 ms, or
// on a fast line the end of the reply). On
// a VirtualClock a whole Send All or read-back runs in milliseconds.
class SimulatorLine final : public LinePort
{
public:
    // Bytes the line holds for the program between reads, as a serial
    // driver's receive buffer does.
    static constexpr int ReceiveBufferLength = 4096;

    SimulatorLine(MixerSimulator &mixer, Clock &clock);

    bool Open(int port) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;
    QByteArray ReadUntil(const ReplyEnded &ended) override;

private:
    void Receive(qint64 atMs);

    MixerSimulator &m_mixer;
    Clock &m_clock;
    bool m_open = true;
    QByteArray m_incoming;
};
