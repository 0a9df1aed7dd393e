#include "FileNode.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace FileNode {

namespace {

Kind FromMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Directory;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode))
        return Kind::CharacterDevice;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens without waiting (for the other end of a FIFO, for the carrier of a
// serial line), then lets reads and writes wait as they always do. Never
// makes a terminal the program's controlling one.
int OpenNow(const QByteArray &name, int flags)
{
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

Kind KindOfOpen(int fd)
{
    struct stat info = {};
    return ::fstat(fd, &info) == 0 ? FromMode(info.st_mode) : Kind::Other;
}

// Writes all of `bytes`; 0, or the system's error. A reader that goes
// away must not end the program (the window with it): with SIGPIPE held
// back in this thread the write fails with EPIPE, and the signal it raised
// is taken back before it is let through.
int WriteWhole(int fd, const QByteArray &bytes, qsizetype *written = nullptr)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    qsizetype done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        done += n;
    }
    if (failure == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (written)
        *written = done;
    return failure;
}

} // namespace

Kind KindOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Kind::NotFound;
    return FromMode(info.st_mode);
}

bool OpenForReading(const QString &path, QFile &file, Kind &kind, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        kind = Kind::NotFound;
        error = SystemError(errno);
        return false;
    }
    kind = FromMode(info.st_mode);
    if (kind != Kind::Regular)
        return false;
    const int fd = OpenNow(name, O_RDONLY);
    if (fd < 0) {
        error = SystemError(errno);
        return false;
    }
    // Something else may have been put there since it was looked at.
    kind = KindOfOpen(fd);
    if (kind != Kind::Regular) {
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool WriteInPlace(const QString &path, const QByteArray &bytes, QString &error)
{
    const int fd = OpenNow(QFile::encodeName(path), O_WRONLY);
    if (fd < 0) {
        const int reason = errno;
        // What opening a FIFO for writing without waiting says when no
        // program has it open for reading.
        error = reason == ENXIO && KindOf(path) == Kind::Fifo ? QStringLiteral("no program is reading from it")
                                                              : SystemError(reason);
        return false;
    }
    const Kind kind = KindOfOpen(fd);
    if (kind != Kind::Fifo && kind != Kind::CharacterDevice) {
        ::close(fd);
        error = QStringLiteral("it changed while it was being opened");
        return false;
    }

    int failure = WriteWhole(fd, bytes);
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;

    if (failure != 0) {
        error = failure == EPIPE ? QStringLiteral("the program reading from it has stopped") : SystemError(failure);
        return false;
    }
    return true;
}

bool OpenToAppend(const QString &path, QFile &file, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    const Kind before = KindOf(path);
    if (before != Kind::NotFound && before != Kind::Regular && before != Kind::Fifo
        && before != Kind::CharacterDevice) {
        error = QStringLiteral("it is %1").arg(Words(before));
        return false;
    }
    const int fd =
        OpenNow(name, before == Kind::Regular || before == Kind::NotFound ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY);
    if (fd < 0) {
        const int reason = errno;
        error = reason == ENXIO && KindOf(path) == Kind::Fifo ? QStringLiteral("no program is reading from it")
                                                              : SystemError(reason);
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool Append(QFile &file, const QByteArray &bytes, QString &error, qsizetype *written)
{
    const int failure = WriteWhole(file.handle(), bytes, written);
    if (failure != 0)
        error = failure == EPIPE ? QStringLiteral("the program reading from it has stopped") : SystemError(failure);
    return failure == 0;
}

} // namespace FileNode
