#include "TextFile.h"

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
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        file.commit();  // only removes the temporary file now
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

Result ReadLines(const QString &path, QByteArrayList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::Failure(Failed(QStringLiteral("read"), NameOf(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Result::Failure(Failed(QStringLiteral("read"), NameOf(path), file.errorString()));
    lines = SplitLines(bytes);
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

} // namespace TextFile
