/*
 * Offers one raw byte connection at a time on a listening TCP socket. Listen comes first and
 * stores the socket and the printable address; Accept then fills the single client slot, and Read
 * and Write work on that slot. Both free it through DropClient when the connection ends or fails,
 * which is what lets Accept take the next program. All sockets are non-blocking, so a caller can
 * poll and drain them in one loop.
 */
#include "TcpServerLine.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Programs that wait while another one is connected.
constexpr int ListenQueue = 8;

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Takes ASCII digits only, and an empty text does not count as a number.
bool IsDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

TcpServerLine::~TcpServerLine()
{
    DropClient();
    if (m_listen >= 0)
        ::close(m_listen);
}

bool TcpServerLine::Listen(const QString &where, QString &error)
{
    QString host = QStringLiteral("127.0.0.1");
    QString port = where;
    bool wellFormed = true;
    // "4001" keeps the loopback host. "[::1]:4001" splits at its last colon and loses the
    // brackets, giving "::1" and "4001". "::1:4001" is refused, because a host with a colon but no
    // brackets leaves unclear where the port begins.
    if (!IsDigits(where)) {
        const qsizetype colon = where.lastIndexOf(QLatin1Char(':'));
        host = colon < 0 ? QString() : where.left(colon);
        port = where.mid(colon + 1);
        if (host.size() > 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        else if (host.contains(QLatin1Char(':')) || host.contains(QLatin1Char('[')))
            wellFormed = false;
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // IsDigits is needed beside toUInt, which ignores blanks around a number. Text with no colon
    // that is not a plain number has left the host empty and fails here too.
    if (!wellFormed || !ok || host.isEmpty() || !IsDigits(port) || number > 65535) {
        // The caller recognises a usage error by the "--tcp" at the start of this text and exits
        // with 2 instead of 1.
        error = QStringLiteral("--tcp wants PORT or HOST:PORT (an IPv6 address in brackets), the port from 0 to 65535");
        return false;
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray hostBytes = host.toLocal8Bit();
    const QByteArray portBytes = port.toLatin1();
    if (const int failed = ::getaddrinfo(hostBytes.constData(), portBytes.constData(), &hints, &found); failed != 0) {
        error = QStringLiteral("cannot listen on %1: %2").arg(host, QString::fromLocal8Bit(::gai_strerror(failed)));
        return false;
    }
    QString reason;
    // A name can resolve to several addresses; the first that can be bound and listened on wins,
    // and the reason shown is that of the last failure.
    for (const addrinfo *a = found; a && m_listen < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            reason = SystemError();
            continue;
        }
        // Lets a restarted simulator bind its port again while old connections linger in
        // TIME_WAIT.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, ListenQueue) != 0) {
            // Read before the close, which may change errno.
            reason = SystemError();
            ::close(fd);
            continue;
        }
        m_listen = fd;
    }
    ::freeaddrinfo(found);
    if (m_listen < 0) {
        error = QStringLiteral("cannot listen on %1 port %2: %3").arg(host, port, reason);
        return false;
    }

    // Asks the socket itself, since with port 0 the system has only now chosen the number.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    char numericHost[NI_MAXHOST] = {};
    char numericPort[NI_MAXSERV] = {};
    if (::getsockname(m_listen, reinterpret_cast<sockaddr *>(&bound), &length) != 0
        || ::getnameinfo(reinterpret_cast<sockaddr *>(&bound), length, numericHost, sizeof numericHost, numericPort,
                         sizeof numericPort, NI_NUMERICHOST | NI_NUMERICSERV)
               != 0) {
        error = QStringLiteral("cannot tell where it listens: %1").arg(SystemError());
        return false;
    }
    const QString shownHost = QString::fromLatin1(numericHost);
    m_address = QStringLiteral("tcp://%1:%2")
                    .arg(bound.ss_family == AF_INET6 ? QLatin1Char('[') + shownHost + QLatin1Char(']') : shownHost,
                         QString::fromLatin1(numericPort));
    return true;
}

bool TcpServerLine::Accept()
{
    if (m_listen < 0 || m_client >= 0)
        return false;
    // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, so it is asked
    // for here.
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    // Replies leave at once, as they would on the serial side.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_client = fd;
    return true;
}

void TcpServerLine::DropClient()
{
    if (m_client >= 0)
        ::close(m_client);
    // The -1 makes a second drop harmless and opens the slot for Accept.
    m_client = -1;
}

TcpServerLine::ReadState TcpServerLine::Read(QByteArray &bytes)
{
    bytes.clear();
    if (m_client < 0)
        return ReadState::Closed;
    char buffer[4096];
    const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
    if (n > 0) {
        bytes = QByteArray(buffer, int(n));
        return ReadState::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return ReadState::Nothing;
    // Reached when recv returns 0, the peer's orderly close, or on a real error.
    DropClient();
    return ReadState::Closed;
}

qint64 TcpServerLine::Write(const QByteArray &bytes)
{
    qint64 done = 0;
    while (m_client >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that could end the process.
        const ssize_t n = ::send(m_client, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Clears m_client, which also ends the loop; the bytes sent before the failure are still
        // counted.
        DropClient();
    }
    return done;
}
