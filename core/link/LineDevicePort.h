#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "Clock.h"
#include "LinePort.h"

class SerialCom;

// The line to the mixer wherever the user has put it: a serial device, or a
// serial device server on the network ("tcp://HOST:PORT" for raw TCP,
// "telnet://HOST:PORT" and "rfc2217://HOST:PORT" for its Telnet modes, the
// last setting the line itself). COM1 to COM4
// stand for whichever of these the settings name, so neither the window nor
// qvr1ctl needs to know which it is.
class LineDevicePort final : public LinePort
{
public:
    LineDevicePort();
    ~LineDevicePort() override;

    LineDevicePort(const LineDevicePort &) = delete;
    LineDevicePort &operator=(const LineDevicePort &) = delete;

    // Opens what COM`port` (1-4) stands for.
    bool Open(int port) override;
    // "COM1" ... "COM4" as in Open, a device path or a network address.
    bool OpenDevice(const QString &device);
    void Close() override;
    bool IsOpen() const override;
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;
    QByteArray ReadUntil(const ReplyEnded &ended) override;
    QByteArray ReadAvailable(int waitMs) override;
    void ForgetRead() override;

    // The device or address of the open line; empty while closed.
    QString Device() const override;
    // Why the last open failed, or why a network connection was lost since;
    // empty while all is well.
    QString OpenError() const override;
    // "COM1 (/dev/ttyUSB0)" when opened as a COM port, else the device.
    QString Name() const override;
    bool IsGone() const override;
    QString PeerSaid() const override { return m_peerSaid; }

private:
    bool OpenTarget(const QString &target);
    LinePort *Active() const;
    // Keeps what the network peer sent since the mixer's last frame, and
    // once the peer has closed the line, finds whether that was its words.
    void Heard(const QByteArray &bytes);

    // At most one of the two is there, made by the Open that needs it, so
    // it belongs to the thread that uses it.
    std::unique_ptr<SerialCom> m_serial;
    std::unique_ptr<LinePort> m_network;
    SteadyClock m_clock;
    QByteArray m_peerTail;
    QString m_peerSaid;
    QString m_openError;
    // What the last open was for: the COM port (0 for a device given as
    // such) and its device or address, kept after the line is lost.
    int m_portNumber = 0;
    QString m_target;
};
