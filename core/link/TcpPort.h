#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "LinePort.h"

class QTcpSocket;

// How a serial device server carries the mixer's line, by the scheme of its
// address: the bytes as they are ("tcp://"), Telnet ("telnet://"), or Telnet
// with the COM port control option, with which the program sets the line
// itself ("rfc2217://").
enum class NetworkLine
{
    Raw,
    Telnet,
    ComPort,
};

// Where a serial device server carries the mixer's line: "tcp://HOST:PORT"
// (or telnet:// or rfc2217://), HOST a name, an IPv4 address or an IPv6
// address in brackets.
struct NetworkAddress
{
    QString Host;
    quint16 Port = 0;
    NetworkLine Line = NetworkLine::Raw;
};

// Whether `text` is written as a network address (it begins with a scheme
// and "://", such as "tcp://"), well formed or not, of a scheme the program
// takes or not; anything else is a port name or a device path. The one test
// of the kind, on every platform.
bool IsNetworkAddress(const QString &text);
// The kind of line a known scheme stands for; nothing for another scheme
// ("socket://") or for what is no network address.
std::optional<NetworkLine> NetworkLineOf(const QString &text);
// The address in `text`, or nothing, with `error` saying why.
std::optional<NetworkAddress> ParseNetworkAddress(const QString &text, QString *error = nullptr);
// "tcp://HOST:PORT, telnet://HOST:PORT or rfc2217://HOST:PORT", for the
// messages that list the forms a port may take.
QString NetworkAddressForms();

// The mixer's line carried over raw TCP by a serial device server: the bytes
// of the line unchanged, no Telnet negotiation (TelnetLine goes on top of it
// for the Telnet forms of the address). Like SerialCom it needs no
// event loop, so the line worker's thread can drive it; the connection
// belongs to the thread that opened it.
class TcpPort final : public LinePort
{
public:
    static constexpr int ConnectTimeoutMs = 3000;

    TcpPort();
    ~TcpPort() override;

    TcpPort(const TcpPort &) = delete;
    TcpPort &operator=(const TcpPort &) = delete;

    // Connects to the address that COM`port` (1-4) stands for in the settings.
    bool Open(int port) override;
    // Connects to "tcp://HOST:PORT", closing any connection made before.
    // The Telnet forms connect the same way, and the bytes still pass as
    // they are: their messages name the address as it was given.
    bool OpenAddress(const QString &address);
    void Close() override;
    // False also once the device server has been found gone.
    bool IsOpen() const override;
    // Fewer bytes than given when the connection is lost or the device
    // server stops taking them; the port is closed then.
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;
    QByteArray ReadUntil(const ReplyEnded &ended) override;
    QByteArray ReadAvailable(int waitMs) override;
    void ForgetRead() override;

    // The address of the open connection as it was given; empty while closed.
    QString Device() const override;
    // Why the last open failed, or why the connection was lost since, in
    // plain words ("connection refused"); empty while all is well.
    QString OpenError() const override { return m_openError; }
    bool IsGone() const override { return m_gone; }
    QByteArray LeftAtLoss() const override { return m_leftAtLoss; }

private:
    bool StillConnected();
    void Lose(const QString &reason);

    std::unique_ptr<QTcpSocket> m_socket;
    QString m_address;
    QString m_openError;
    QByteArray m_receiveText;
    QByteArray m_leftAtLoss;
    bool m_gone = false;
};
