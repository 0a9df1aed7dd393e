#include "TextFile.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "FileNode.h"

namespace TextFile {

namespace {

QString Failed(const QString &what, const QString &name, const QString &error)
{
    return QStringLiteral("Cannot %1 %2: %3").arg(what, name, error);
}

QString NameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString NotRegular(FileNode::Kind kind)
{
    return QStringLiteral("it is not a regular file (%1)").arg(FileNode::Words(kind));
}

QByteArray Joined(const QByteArrayList &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// A new file, written whole beside the old one and renamed over it only
// once every byte is on disk.
Result SaveWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::Failure(Failed(QStringLiteral("write"), NameOf(path), file.errorString()));
    // Flushed before the commit: Qt's commit does not look at an error of the
    // flush it does itself, so a full disk would otherwise put a cut-off file
    // in place of the old one.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // A write the system takes in part (a disk that fills, a file grown
        // to its limit) leaves Qt no reason to give; the system's stays.
        const int reason = errno;
        const QString error = reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : file.errorString();
        file.cancelWriting();
        file.commit(); // only removes the temporary file now
        return Result::Failure(Failed(QStringLiteral("write"), NameOf(path), error));
    }
    if (!file.commit())
        return Result::Failure(Failed(QStringLiteral("write"), NameOf(path), file.errorString()));
    return Result::Success();
}

} // namespace

Result WriteLines(const QString &path, const QByteArrayList &lines)
{
    const FileNode::Kind kind = FileNode::KindOf(path);
    switch (kind) {
    case FileNode::Kind::NotFound:
    case FileNode::Kind::Regular:
        return SaveWhole(path, Joined(lines));
    case FileNode::Kind::Fifo:
    case FileNode::Kind::CharacterDevice: {
        // The program reading the FIFO, the terminal, the device takes the
        // bytes where it is.
        QString error;
        if (!FileNode::WriteInPlace(path, Joined(lines), error))
            return Result::Failure(Failed(QStringLiteral("write"), NameOf(path), error));
        return Result::Success();
    }
    case FileNode::Kind::Directory:
        return Result::Failure(Failed(QStringLiteral("write"), NameOf(path), QStringLiteral("it is a folder")));
    case FileNode::Kind::BlockDevice:
    case FileNode::Kind::Socket:
    case FileNode::Kind::Other:
        break;
    }
    return Result::Failure(Failed(QStringLiteral("write"), NameOf(path), NotRegular(kind)));
}

Result ReadLines(const QString &path, QByteArrayList &lines, int maxLines)
{
    QFile file;
    FileNode::Kind kind = FileNode::Kind::NotFound;
    QString error;
    if (!FileNode::OpenForReading(path, file, kind, error)) {
        const bool looked = kind == FileNode::Kind::NotFound || kind == FileNode::Kind::Regular;
        return Result::Failure(Failed(QStringLiteral("read"), NameOf(path), looked ? error : NotRegular(kind)));
    }
    return ReadLines(file, NameOf(path), lines, maxLines);
}

Result ReadLines(QIODevice &device, const QString &name, QByteArrayList &lines, int maxLines)
{
    // Byte by byte from the device's buffer, so that nothing past the end
    // of the last line wanted is asked of a stream.
    QByteArrayList read;
    QByteArray line;
    bool lineStarted = false;
    bool afterCr = false;
    char c = 0;
    while (read.size() < maxLines && device.getChar(&c)) {
        if (afterCr) {
            afterCr = false;
            if (c == '\n')
                continue;
        }
        if (c == '\r' || c == '\n') {
            read.append(line);
            line.clear();
            lineStarted = false;
            afterCr = c == '\r';
            continue;
        }
        if (line.size() >= MaxLineLength) {
            return Result::Failure(
                Failed(QStringLiteral("read"), name,
                       QStringLiteral("line %1 is longer than %2 characters").arg(read.size() + 1).arg(MaxLineLength)));
        }
        line += c;
        lineStarted = true;
    }
    if (const auto *file = qobject_cast<const QFileDevice *>(&device); file && file->error() != QFileDevice::NoError)
        return Result::Failure(Failed(QStringLiteral("read"), name, file->errorString()));
    if (lineStarted && read.size() < maxLines)
        read.append(line);
    lines = read;
    return Result::Success();
}

QByteArrayList SplitLines(const QByteArray &bytes)
{
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

Result CountLines(const QString &path, qint64 &count)
{
    QFile file;
    FileNode::Kind kind = FileNode::Kind::NotFound;
    QString error;
    if (!FileNode::OpenForReading(path, file, kind, error)) {
        const bool looked = kind == FileNode::Kind::NotFound || kind == FileNode::Kind::Regular;
        return Result::Failure(Failed(QStringLiteral("read"), NameOf(path), looked ? error : NotRegular(kind)));
    }
    count = 0;
    bool lineStarted = false;
    bool afterCr = false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return Result::Failure(Failed(QStringLiteral("read"), NameOf(path), file.errorString()));
        if (n == 0)
            break;
        for (qint64 i = 0; i < n; ++i) {
            const char c = buffer[i];
            const bool lf = c == '\n';
            if (afterCr && lf) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (afterCr || lf) {
                ++count;
                lineStarted = false;
            } else {
                lineStarted = true;
            }
        }
    }
    if (lineStarted)
        ++count;
    return Result::Success();
}

} // namespace TextFile
