#include "Backups.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "ConfigFile.h"
#include "SettingsStore.h"

namespace Backups {

namespace {

const QString StampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
constexpr int PortTextLength = 40;

// The stamp, the port, and the number of a second backup in the same second.
const QRegularExpression &NamePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)_([A-Za-z0-9.-]+?)(?:_(\\d+))?\\.qvx$"));
    return pattern;
}

QString PortText(const QString &port)
{
    QString text;
    for (const QChar c : port) {
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                          || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        if (kept)
            text += c;
        else if (!text.endsWith(QLatin1Char('-')))
            text += QLatin1Char('-');
    }
    // No leading dot (a hidden file, "..") and no dash at either end.
    while (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    text.truncate(PortTextLength);
    while (text.endsWith(QLatin1Char('-')))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("port") : text;
}

struct Entry
{
    QString Name;
    QString Stamp;
    int Number;
};

} // namespace

QString Folder()
{
    return DataFolder() + QStringLiteral("/backups");
}

QString FileName(const QDateTime &when, const QString &port, int number)
{
    QString name = when.toString(StampFormat) + QLatin1Char('_') + PortText(port);
    if (number > 1)
        name += QLatin1Char('_') + QString::number(number);
    return name + QStringLiteral(".qvx");
}

bool IsBackupName(const QString &fileName)
{
    return NamePattern().match(fileName).hasMatch();
}

QStringList List(const QString &folder)
{
    QList<Entry> entries;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.qvx")}, QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = NamePattern().match(name);
        if (match.hasMatch())
            entries.append({name, match.captured(1), match.captured(3).isEmpty() ? 1 : match.captured(3).toInt()});
    }
    // The stamp reads in time order; a second backup in the same second
    // is the newer one.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.Stamp != b.Stamp)
            return a.Stamp > b.Stamp;
        if (a.Number != b.Number)
            return a.Number > b.Number;
        return a.Name > b.Name;
    });
    QStringList newestFirst;
    for (const Entry &entry : std::as_const(entries))
        newestFirst << QDir(folder).filePath(entry.Name);
    return newestFirst;
}

Result Write(const DeviceConfig &config, const QString &port, QString *path, const QString &folder,
             const QDateTime &when)
{
    const auto failed = [&folder](const QString &reason) {
        return Result::Failure(
            QStringLiteral("The backup of what was read could not be written to %1: %2").arg(QDir::toNativeSeparators(folder), reason));
    };
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("the folder cannot be made"));
    QString file;
    for (int number = 1;; ++number) {
        file = QDir(folder).filePath(FileName(when, port, number));
        if (!QFileInfo::exists(file))
            break;
    }
    if (const Result saved = SaveConfigFile(file, config); !saved)
        return failed(saved.Message);
    if (path)
        *path = file;
    const QStringList backups = List(folder);
    for (qsizetype n = Kept; n < backups.size(); ++n)
        QFile::remove(backups.at(n));
    return Result::Success();
}

} // namespace Backups
