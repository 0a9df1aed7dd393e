#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TextFile {

namespace {

QString Failed(const QString &what, const QString &path, const QString &error)
{
    return QStringLiteral("Cannot %1 %2: %3").arg(what, QFileInfo(path).fileName(), error);
}

} // namespace

Result WriteLines(const QString &path, const QByteArrayList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::Failure(Failed(QStringLiteral("write"), path, file.errorString()));
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    // Flushed before the commit: Qt's commit does not look at an error of the
    // flush it does itself, so a full disk would otherwise put a cut-off file
    // in place of the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        file.commit();  // only removes the temporary file now
        return Result::Failure(Failed(QStringLiteral("write"), path, error));
    }
    if (!file.commit())
        return Result::Failure(Failed(QStringLiteral("write"), path, file.errorString()));
    return Result::Success();
}

Result ReadLines(const QString &path, QByteArrayList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::Failure(Failed(QStringLiteral("read"), path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Result::Failure(Failed(QStringLiteral("read"), path, file.errorString()));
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
