#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "LinePort.h"

class QTcpSocket;

// Where a serial device server carries the mixer's line: "tcp://HOST:PORT",
// HOST a name, an IPv4 address or an IPv6 address in brackets.
struct NetworkAddress
{
    QString Host;
    quint16 Port = 0;
};

// Whether `text` is written as a network address (it begins "tcp://"),
// well formed or not; anything else is a port name or a device path.
bool IsNetworkAddress(const QString &text);
// The address in `text`, or nothing, with `error` saying why.
std::optional<NetworkAddress> ParseNetworkAddress(const QString &text, QString *error = nullptr);

// The mixer's line carried over raw TCP by a serial device server: the bytes
// of the line unchanged, no Telnet negotiation. Like SerialCom it needs no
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
    bool OpenAddress(const QString &address);
    void Close() override;
    // False also once the device server has been found gone.
    bool IsOpen() const override;
    // Fewer bytes than given when the connection is lost or the device
    // server stops taking them; the port is closed then.
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;
    QByteArray ReadUntil(const ReplyEnded &ended) override;
    void ForgetRead() override;

    // The address of the open connection as it was given; empty while closed.
    QString Device() const override;
    // Why the last open failed, or why the connection was lost since, in
    // plain words ("connection refused"); empty while all is well.
    QString OpenError() const override { return m_openError; }
    bool IsGone() const override { return m_gone; }

private:
    bool StillConnected();
    void Lose(const QString &reason);

    std::unique_ptr<QTcpSocket> m_socket;
    QString m_address;
    QString m_openError;
    QByteArray m_receiveText;
    bool m_gone = false;
};
