#include "TcpPort.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include "PortNames.h"
#include "Secrets.h"

namespace {

struct Scheme
{
    const char *Text;
    NetworkLine Line;
};

constexpr Scheme Schemes[] = {
    {"tcp://", NetworkLine::Raw},
    {"telnet://", NetworkLine::Telnet},
    {"rfc2217://", NetworkLine::ComPort},
};

// What stays of the peer's bytes that were never read when the line went.
constexpr int LeftKeptBytes = 256;

// As on the serial line: a write has no time-out of its own, and this bound
// is only reached when the device server stops taking bytes.
constexpr int WriteLimitMs = 5000;

QString NotAnAddress(const QString &why)
{
    return QStringLiteral("not a network address (%1)").arg(why);
}

bool IsDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Four decimal numbers 0-255 without leading zeros: the one way the program
// reads an IPv4 address, so "10.1.2" or "010.1.2.3" never mean something
// other than what the user sees.
bool IsIpv4(QStringView host)
{
    const QList<QStringView> parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        if (!IsDigits(part) || part.size() > 3 || (part.size() > 1 && part.front() == QLatin1Char('0'))
            || part.toInt() > 255)
            return false;
    }
    return true;
}

// Letters, digits and hyphens in dot-separated labels, no label beginning or
// ending with a hyphen. A last label of digits only makes it an IPv4 address.
// How long a name may be is the resolver's to say.
bool IsHostName(QStringView host)
{
    const QList<QStringView> labels = host.split(QLatin1Char('.'));
    for (QStringView label : labels) {
        if (label.isEmpty() || label.front() == QLatin1Char('-') || label.back() == QLatin1Char('-'))
            return false;
        for (QChar c : label) {
            const bool letter =
                (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            if (!letter && !digit && c != QLatin1Char('-'))
                return false;
        }
    }
    return IsDigits(labels.constLast()) ? IsIpv4(host) : true;
}

// What may stand in the brackets of an IPv6 address: hexadecimal digits,
// ":" and "." (an IPv4 tail), then optionally "%" and an interface name of
// letters, digits, ".", "_", "~" and "-".
bool IsIpv6Text(QStringView host)
{
    const qsizetype percent = host.indexOf(QLatin1Char('%'));
    const QStringView address = percent < 0 ? host : host.left(percent);
    if (address.isEmpty())
        return false;
    for (QChar c : address) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                         || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    if (percent < 0)
        return true;
    const QStringView zone = host.mid(percent + 1);
    if (zone.isEmpty())
        return false;
    for (QChar c : zone) {
        const bool letter =
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !digit && c != QLatin1Char('.') && c != QLatin1Char('_') && c != QLatin1Char('~')
            && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

QString ConnectFailure(const QTcpSocket &socket, const QString &address = QString())
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("host not found");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("no answer within %1 s").arg(TcpPort::ConnectTimeoutMs / 1000);
    case QAbstractSocket::RemoteHostClosedError:
        return address.isEmpty() ? QStringLiteral("connection closed by the device server")
                                 : QStringLiteral("connection closed by %1").arg(address);
    default:
        break;
    }
    // Unreachable networks and the like: the system's own words.
    return socket.errorString();
}

} // namespace

bool IsNetworkAddress(const QString &text)
{
    // A scheme as URLs write it: a letter, then letters, digits, "+", "-"
    // and ".". No device path or port name begins so.
    const QString trimmed = text.trimmed();
    const qsizetype end = trimmed.indexOf(QStringLiteral("://"));
    if (end < 1 || !trimmed.at(0).isLetter() || trimmed.at(0).unicode() > 0x7F)
        return false;
    for (QChar c : QStringView(trimmed).left(end)) {
        const bool letter =
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !digit && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

std::optional<NetworkLine> NetworkLineOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const Scheme &scheme : Schemes) {
        if (trimmed.startsWith(QLatin1String(scheme.Text), Qt::CaseInsensitive))
            return scheme.Line;
    }
    return std::nullopt;
}

QString NetworkAddressForms()
{
    return QStringLiteral("tcp://HOST:PORT, telnet://HOST:PORT or rfc2217://HOST:PORT");
}

std::optional<NetworkAddress> ParseNetworkAddress(const QString &text, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<NetworkAddress> {
        if (error)
            *error = NotAnAddress(why);
        return std::nullopt;
    };
    const QString address = text.trimmed();
    const std::optional<NetworkLine> line = NetworkLineOf(address);
    if (!line)
        return fail(QStringLiteral("it must begin with tcp://, telnet:// or rfc2217://"));
    const QString scheme = address.left(address.indexOf(QStringLiteral("://")) + 3).toLower();
    const QStringView rest = QStringView(address).mid(scheme.size());

    QStringView host;
    QStringView port;
    bool ipv6 = false;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":"))
            return fail(QStringLiteral("write it as %1[IPv6 address]:PORT").arg(scheme));
        host = rest.mid(1, close - 1);
        port = rest.mid(close + 2);
        ipv6 = true;
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return fail(QStringLiteral("write it as %1HOST:PORT").arg(scheme));
        host = rest.left(colon);
        port = rest.mid(colon + 1);
    }

    bool isNumber = false;
    const uint number = port.toUInt(&isNumber);
    if (!IsDigits(port) || !isNumber || number < 1 || number > 65535)
        return fail(QStringLiteral("the port must be a number from 1 to 65535"));

    if (ipv6) {
        // Qt reads more into brackets than an address: an interface after
        // "%" of any characters, and nothing past a NUL. Only hexadecimal
        // digits, ":" and "." go in, and an interface of plain characters.
        if (!IsIpv6Text(host))
            return fail(QStringLiteral("%1 is not an IPv6 address").arg(host));
        const QHostAddress literal(host.toString());
        if (literal.protocol() != QAbstractSocket::IPv6Protocol)
            return fail(QStringLiteral("%1 is not an IPv6 address").arg(host));
    } else if (host.isEmpty() || !IsHostName(host)) {
        return fail(
            QStringLiteral("\"%1\" is not a host name or an IPv4 address; an IPv6 address goes in brackets").arg(host));
    }
    return NetworkAddress{host.toString(), quint16(number), *line};
}

TcpPort::TcpPort() = default;

TcpPort::~TcpPort()
{
    Close();
}

bool TcpPort::Open(int port)
{
    Close();
    if (port < FirstPortNumber || port > LastPortNumber) {
        m_openError = QStringLiteral("there is no port %1").arg(port);
        return false;
    }
    return OpenAddress(PortDevice(port));
}

bool TcpPort::OpenAddress(const QString &address)
{
    Close();
    m_gone = false;
    m_leftAtLoss.clear();
    const std::optional<NetworkAddress> target = ParseNetworkAddress(address, &m_openError);
    if (!target)
        return false;

    auto socket = std::make_unique<QTcpSocket>();
    // Only the address the user gave is ever contacted: no proxy from the
    // environment stands in between.
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->connectToHost(target->Host, target->Port);
    if (!socket->waitForConnected(ConnectTimeoutMs)) {
        m_openError = ConnectFailure(*socket);
        socket->abort();
        return false;
    }
    // Every piece of a command leaves at once, not held back to fill a packet.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A peer that sends without end is held back by the connection itself.
    socket->setReadBufferSize(MaxUnreadBytes);
    m_openError.clear();
    m_gone = false;
    m_socket = std::move(socket);
    m_address = address.trimmed();
    return true;
}

void TcpPort::Close()
{
    if (!m_socket)
        return;
    m_socket->abort();
    m_socket.reset();
    m_address.clear();
}

bool TcpPort::IsOpen() const
{
    return m_socket != nullptr;
}

QString TcpPort::Device() const
{
    return m_address;
}

void TcpPort::Lose(const QString &reason)
{
    // What the peer sent last may be the reason in its own words; the
    // rest is of no use once the line is gone.
    if (m_socket)
        m_leftAtLoss = m_socket->read(LeftKeptBytes);
    Close();
    m_openError = reason;
    m_gone = true;
}

bool TcpPort::StillConnected()
{
    // With no event loop the socket learns of the device server's close
    // only when asked; a look that waits for nothing asks. Bytes that came
    // meanwhile stay for the next Read.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->waitForReadyRead(0);
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    Lose(ConnectFailure(*m_socket, m_address));
    return false;
}

qint64 TcpPort::Write(const QByteArray &bytes)
{
    if (!m_socket || !StillConnected())
        return 0;
    const qint64 queued = m_socket->write(bytes);
    if (queued <= 0) {
        Lose(ConnectFailure(*m_socket, m_address));
        return 0;
    }
    const QDeadlineTimer deadline(WriteLimitMs);
    while (m_socket->bytesToWrite() > 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !m_socket->waitForBytesWritten(static_cast<int>(left)))
            break;
    }
    const qint64 pending = m_socket->bytesToWrite();
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        Lose(ConnectFailure(*m_socket, m_address));
    } else if (pending > 0) {
        // What is left cannot be taken back out of the connection, and must
        // never reach the mixer as the start of the next command.
        Lose(QStringLiteral("the device server stopped taking data"));
    }
    return queued - pending;
}

QByteArray TcpPort::Read()
{
    return ReadUntil({});
}

QByteArray TcpPort::ReadUntil(const ReplyEnded &ended)
{
    m_receiveText.clear();
    if (!m_socket)
        return m_receiveText;
    const QDeadlineTimer deadline(ReadTimeoutMs);
    while (m_socket->bytesAvailable() < ReadSize && m_socket->state() == QAbstractSocket::ConnectedState) {
        if (ended && m_socket->bytesAvailable() > 0 && ended(m_socket->peek(ReadSize)))
            break;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        // False at the limit, and also when the connection ends: the state
        // tells which.
        if (!m_socket->waitForReadyRead(static_cast<int>(left)) && m_socket->state() == QAbstractSocket::ConnectedState)
            break;
    }
    m_receiveText = m_socket->read(ReadSize);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        Lose(ConnectFailure(*m_socket, m_address));
    return m_receiveText;
}

QByteArray TcpPort::ReadAvailable(int waitMs)
{
    m_receiveText.clear();
    if (!m_socket)
        return m_receiveText;
    if (m_socket->bytesAvailable() == 0 && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->waitForReadyRead(waitMs);
    m_receiveText = m_socket->read(ReadSize);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        Lose(ConnectFailure(*m_socket, m_address));
    return m_receiveText;
}

void TcpPort::ForgetRead()
{
    Wipe(m_receiveText);
    m_receiveText.clear();
}
