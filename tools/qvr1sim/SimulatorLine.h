#pragma once

#include <functional>

#include <QByteArray>

#include "LinePort.h"

class Clock;
class MixerSimulator;

// The simulated mixer on the end of a line port, without a pseudo-terminal:
// writes reach the simulator at the clock's present time and reads wait on
// the clock for the replies as a serial port would (64 bytes or 100 ms, or
// on a fast line the end of the reply). On
// a VirtualClock a whole Send All or read-back runs in milliseconds.
// One read of the mixer's replies as a serial port makes it, on the clock:
// `receive` moves what the mixer has sent by a moment into `held`, and the
// read returns at most ReadSize bytes of it once that many are there, once
// `ended` says a reply has ended, or after ReadTimeoutMs. The plain line and
// the line behind a simulated device server both read this way.
QByteArray ReadMixerReplies(MixerSimulator &mixer, Clock &clock, QByteArray &held,
                            const std::function<void(qint64 atMs)> &receive, const LinePort::ReplyEnded &ended);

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
