/*
 * Opens the master end of a pseudo-terminal pair and moves bytes through it without waiting on the
 * other end. Open has to succeed before Read and Write, since both use the descriptor it stores. A
 * caller drains the line by calling Read until it stops returning Data; the other two states tell
 * an idle line from one that nobody holds.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::~PseudoTerminal()
{
    if (m_master >= 0)
        ::close(m_master);
}

bool PseudoTerminal::Open(QString &error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The descriptor is already in m_master here, so the destructor closes it also when this or a
    // later step fails.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const char *name = ::ptsname(m_master);
    if (!name) {
        error = QStringLiteral("cannot name the pseudo-terminal");
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);

    // Raw from the start, so a terminal program that sets nothing still gets
    // the bytes as they are and no echo comes back to the mixer.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        error = QStringLiteral("cannot open %1: %2").arg(m_slavePath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    termios mode{};
    if (::tcgetattr(slave, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::cfsetispeed(&mode, B9600);
        ::cfsetospeed(&mode, B9600);
        ::tcsetattr(slave, TCSANOW, &mode);
    }
    ::close(slave);

    // Read and Write depend on this flag: a drained line gives EAGAIN and a full one ends the
    // write, where both would otherwise block.
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    return true;
}

PseudoTerminal::ReadState PseudoTerminal::Read(QByteArray &bytes)
{
    char buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n > 0) {
        bytes = QByteArray(buffer, int(n));
        return ReadState::Data;
    }
    bytes.clear();
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return ReadState::Nothing;
    // Linux reports EIO on the master while no process holds the slave.
    return ReadState::NoPeer;
}

qint64 PseudoTerminal::Write(const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        // A full line ends the loop with a short count; only an interrupted write is tried again.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        done += n;
    }
    return done;
}
