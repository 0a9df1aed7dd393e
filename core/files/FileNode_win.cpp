/*
 * Looks paths up through QFileInfo and leaves opening and writing to QFile. Both open functions
 * ask KindOf first but let NotFound through: QFile then gives the reason when reading, or makes
 * the file when appending.
 */
#include "FileNode.h"

#include <QFile>
#include <QFileInfo>

// Windows has no FIFOs or device nodes in its folders: only regular files
// are read and written, anything else is refused.
namespace FileNode {

Kind KindOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Kind::NotFound;
    if (info.isDir())
        return Kind::Directory;
    if (info.isFile())
        return Kind::Regular;
    return Kind::Other;
}

bool OpenForReading(const QString &path, QFile &file, Kind &kind, QString &error)
{
    kind = KindOf(path);
    // `error` stays untouched on this path; TextFile words the refusal from `kind`.
    if (kind != Kind::Regular && kind != Kind::NotFound)
        return false;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // KindOf may have said NotFound for a file that appeared before the open.
    kind = Kind::Regular;
    return true;
}

bool WriteInPlace(const QString &path, const QByteArray &bytes, QString &error)
{
    Q_UNUSED(path);
    Q_UNUSED(bytes);
    error = QStringLiteral("it is not a regular file");
    return false;
}

bool OpenToAppend(const QString &path, QFile &file, QString &error)
{
    const Kind kind = KindOf(path);
    if (kind != Kind::Regular && kind != Kind::NotFound) {
        error = QStringLiteral("it is not a regular file");
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool Append(QFile &file, const QByteArray &bytes, QString &error, qsizetype *written)
{
    const qint64 done = file.write(bytes);
    // A failed write returns -1, reported as 0 bytes.
    if (written)
        *written = qMax<qint64>(done, 0);
    // A short write fails too: 3 of 5 bytes gives false with `written` at 3.
    if (done != bytes.size()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace FileNode
