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

constexpr int FileTextLength = 40;
// The schemes of a device server's address: tcp://, telnet:// and rfc2217://.
const QStringList NetworkSchemes = {QStringLiteral("tcp://"), QStringLiteral("telnet://"),
                                    QStringLiteral("rfc2217://")};

// The stamp, the open file's part (names made before there was one have
// none), the port, and the number of a second backup in the same second.
// The file's part is tried last, so that in "..._COM1_2.qvx" the 2 is a
// number, as it always was.
const QRegularExpression &NamePattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)_([\\p{L}\\p{N}.-]+)(?:_([A-Za-z0-9.-]+))?\?(?:_(\\d+))?\\.qvx$"));
    return pattern;
}

// `text` with every run of characters that `kept` refuses turned into one
// "-": no separator, no "/" or ":" that a file name cannot hold, and no
// leading dot (a hidden file, ".."). Empty when nothing is left.
template <typename Kept>
QString NamePart(const QString &text, int length, Kept kept)
{
    QString part;
    for (const QChar c : text) {
        if (kept(c))
            part += c;
        else if (!part.endsWith(QLatin1Char('-')))
            part += QLatin1Char('-');
    }
    while (part.startsWith(QLatin1Char('.')) || part.startsWith(QLatin1Char('-')))
        part.remove(0, 1);
    part.truncate(length);
    while (part.endsWith(QLatin1Char('-')))
        part.chop(1);
    return part;
}

bool IsAsciiNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

QString PortText(const QString &port)
{
    // A device server is known by its host and port: the scheme tells nothing.
    QString address = port;
    for (const QString &scheme : NetworkSchemes) {
        if (port.startsWith(scheme, Qt::CaseInsensitive))
            address = port.mid(scheme.size());
    }
    const QString text = NamePart(address, PortTextLength, &IsAsciiNameChar);
    return text.isEmpty() ? QStringLiteral("port") : text;
}

QString FileText(const QString &file)
{
    return NamePart(file, FileTextLength, [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('.'); });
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
    const QString data = DataFolder();
    return data.isEmpty() ? QString() : data + QStringLiteral("/backups");
}

QString FileName(const QDateTime &when, const QString &port, int number)
{
    return FileName(when, QString(), port, number);
}

QString FileName(const QDateTime &when, const QString &file, const QString &port, int number)
{
    QString name = when.toString(StampFormat) + QLatin1Char('_');
    if (const QString fileText = FileText(file); !fileText.isEmpty())
        name += fileText + QLatin1Char('_');
    name += PortText(port);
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
    if (folder.isEmpty())
        return {};
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.qvx")}, QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = NamePattern().match(name);
        if (match.hasMatch())
            entries.append({name, match.captured(1), match.captured(4).isEmpty() ? 1 : match.captured(4).toInt()});
    }
    // The stamp reads in time order, and the number counts the backups of
    // one second in the order they were written, whatever file or port
    // each names.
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
    return Write(config, QString(), port, path, folder, when);
}

Result Write(const DeviceConfig &config, const QString &file, const QString &port, QString *path, const QString &folder,
             const QDateTime &when)
{
    if (folder.isEmpty()) {
        QString why;
        (void)DataFolder(&why);
        return Result::Failure(QStringLiteral("No backup of what was read was written: %1")
                                   .arg(why.isEmpty() ? QStringLiteral("there is no folder to keep it in") : why));
    }
    const auto failed = [&folder](const QString &reason) {
        return Result::Failure(QStringLiteral("The backup of what was read could not be written to %1: %2")
                                   .arg(QDir::toNativeSeparators(folder), reason));
    };
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("the folder cannot be made"));
    // The next number of this second, counted over every backup of it, so
    // that the names sort in the order the backups were written.
    const QString stamp = when.toString(StampFormat);
    int number = 1;
    for (const QString &name : QDir(folder).entryList({stamp + QStringLiteral("_*.qvx")}, QDir::Files)) {
        const QRegularExpressionMatch match = NamePattern().match(name);
        if (match.hasMatch() && match.captured(1) == stamp)
            number = std::max(number, (match.captured(4).isEmpty() ? 1 : match.captured(4).toInt()) + 1);
    }
    QString written;
    for (;; ++number) {
        written = QDir(folder).filePath(FileName(when, file, port, number));
        if (!QFileInfo::exists(written))
            break;
    }
    if (const Result saved = SaveConfigFile(written, config); !saved)
        return failed(saved.Message);
    if (path)
        *path = written;
    const QStringList backups = List(folder);
    for (qsizetype n = Kept; n < backups.size(); ++n)
        QFile::remove(backups.at(n));
    return Result::Success();
}

} // namespace Backups
