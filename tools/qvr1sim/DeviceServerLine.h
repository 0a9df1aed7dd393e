#pragma once

#include <QByteArray>

#include "DeviceServer.h"
#include "LinePort.h"

class Clock;
class MixerSimulator;

// The simulated mixer behind a simulated device server's Telnet port, as
// the raw line a TelnetLine goes on: in virtual time, like SimulatorLine. At
// a line speed the mixer does not talk at, what reaches it is noise and it
// answers nothing.
class DeviceServerLine final : public LinePort
{
public:
    DeviceServerLine(MixerSimulator &mixer, Clock &clock, DeviceServer &server);

    bool Open(int port) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;
    QByteArray ReadUntil(const ReplyEnded &ended) override;
    QByteArray ReadAvailable(int waitMs) override;

    // Bytes that reached the serial side at a speed the mixer does not take.
    qint64 LostToNoise() const { return m_lostToNoise; }

private:
    void Receive(qint64 atMs);
    QByteArray Take();

    MixerSimulator &m_mixer;
    Clock &m_clock;
    DeviceServer &m_server;
    bool m_open = true;
    QByteArray m_toClient;
    qint64 m_lostToNoise = 0;
};
