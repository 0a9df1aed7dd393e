#pragma once

#include <QByteArray>
#include <QString>

// The mixer's line offered on a TCP port, as a serial device server offers
// it: raw bytes, one connection at a time. While one program is connected
// the others wait in the listen queue and are taken, oldest first, once it
// has gone.
class TcpServerLine
{
public:
    TcpServerLine() = default;
    ~TcpServerLine();
    TcpServerLine(const TcpServerLine &) = delete;
    TcpServerLine &operator=(const TcpServerLine &) = delete;

    // `where` is "PORT" (on the loopback address) or "HOST:PORT", HOST a
    // name, an IPv4 address or an IPv6 address in brackets; port 0 picks a
    // free one. On failure the message says why.
    bool Listen(const QString &where, QString &error);
    // "tcp://HOST:PORT" with the port actually listened on.
    QString Address() const { return m_address; }

    int ListenFd() const { return m_listen; }
    // The connected program's socket, -1 while none is connected.
    int ClientFd() const { return m_client; }
    // Takes the next waiting connection; false when there was none.
    bool Accept();

    enum class ReadState
    {
        Data,    // bytes were read
        Nothing, // nothing waiting
        Closed,  // the program has closed the connection (it is dropped)
    };
    ReadState Read(QByteArray &bytes);
    // Writes what the connection takes without blocking; the count written.
    // A connection that fails is dropped.
    qint64 Write(const QByteArray &bytes);

private:
    void DropClient();

    int m_listen = -1;
    int m_client = -1;
    QString m_address;
};
