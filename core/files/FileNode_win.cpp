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
    if (kind != Kind::Regular && kind != Kind::NotFound)
        return false;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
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

} // namespace FileNode
