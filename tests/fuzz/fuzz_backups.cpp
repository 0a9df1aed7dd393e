// The names of the backups every complete read leaves: any port text, any
// moment and any number make a name that stays in the backups folder, that
// the folder's listing takes for a backup, and that sorts by its moment; and
// of any files lying in the folder, the listing takes exactly the backups,
// newest first.
//
// Input: 4 bytes of seconds since 2000, a byte of the number of the backup
// in its second, a byte that says how many of the NUL-separated texts that
// follow are port texts (the rest are names of files laid in the folder).

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Backups.h"
#include "FuzzCheck.h"

namespace {

// A backup's name, parsed on its own: the moment, the port text, and the
// number of a further backup in the same second.
const QRegularExpression &Pattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d\\d)-(\\d\\d)_(\\d\\d)-(\\d\\d)-(\\d\\d)_([A-Za-z0-9.-]+?)(?:_([1-9]\\d*))?\\.qvx$"));
    return pattern;
}

bool Fits(const QString &portText)
{
    return !portText.isEmpty() && portText.size() <= 40 && !portText.startsWith(QLatin1Char('.'))
           && !portText.startsWith(QLatin1Char('-')) && !portText.endsWith(QLatin1Char('-'))
           && !portText.contains(QLatin1String("--"));
}

QTemporaryDir &Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// A name a file can have in a folder of its own.
bool CanName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && QFile::encodeName(name).size() < 200;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 6)
        return 0;
    const quint32 seconds = quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 | quint32(data[3]) << 24;
    const int number = data[4];
    const int ports = data[5];
    const QByteArrayList texts = QByteArray(reinterpret_cast<const char *>(data + 6), qsizetype(size - 6)).split('\0');

    // Named in local time as the user reads it, which a fixed zone stands
    // for here.
    const QDateTime when = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(seconds);
    for (qsizetype t = 0; t < texts.size() && t < ports; ++t) {
        const QString port = QString::fromUtf8(texts.at(t));
        const QString name = Backups::FileName(when, port, number);
        FUZZ_CHECK(Backups::IsBackupName(name));
        FUZZ_CHECK(QFileInfo(name).fileName() == name);
        const QRegularExpressionMatch match = Pattern().match(name);
        FUZZ_CHECK(match.hasMatch());
        const QDateTime stamped(QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
                                QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()),
                                Qt::UTC);
        FUZZ_CHECK(stamped == when);
        FUZZ_CHECK(Fits(match.captured(7)));
        FUZZ_CHECK(match.captured(8).isEmpty() == (number <= 1));
        if (number > 1)
            FUZZ_CHECK(match.captured(8).toInt() == number);
        // The same port and second, a later number: a name of its own.
        FUZZ_CHECK(Backups::FileName(when, port, number + 2) != name);
    }

    // Whatever lies in the folder, the listing holds the backups only.
    const QString folder = Folder().path();
    QDir dir(folder);
    for (const QString &old : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        FUZZ_CHECK(QFile::remove(dir.filePath(old)));
    QStringList laid;
    for (qsizetype t = ports; t < texts.size() && laid.size() < 16; ++t) {
        const QString name = QString::fromUtf8(texts.at(t));
        if (!CanName(name) || laid.contains(name))
            continue;
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            laid << name;
    }
    const QStringList listed = Backups::List(folder);
    QStringList expected;
    for (const QString &name : std::as_const(laid)) {
        if (Backups::IsBackupName(name) && name.endsWith(QLatin1String(".qvx")))
            expected << dir.filePath(name);
    }
    FUZZ_CHECK(listed.size() == expected.size());
    for (const QString &path : listed)
        FUZZ_CHECK(expected.contains(path));
    // Newest first: by moment, then by number in the same second.
    for (qsizetype n = 1; n < listed.size(); ++n) {
        const QRegularExpressionMatch newer = Pattern().match(QFileInfo(listed.at(n - 1)).fileName());
        const QRegularExpressionMatch older = Pattern().match(QFileInfo(listed.at(n)).fileName());
        if (!newer.hasMatch() || !older.hasMatch())
            continue; // a name the pattern here does not read (a number 0, say)
        const QString newerStamp = newer.captured(0).left(19);
        const QString olderStamp = older.captured(0).left(19);
        FUZZ_CHECK(newerStamp >= olderStamp);
        if (newerStamp == olderStamp) {
            const int newerNumber = newer.captured(8).isEmpty() ? 1 : newer.captured(8).toInt();
            const int olderNumber = older.captured(8).isEmpty() ? 1 : older.captured(8).toInt();
            FUZZ_CHECK(newerNumber >= olderNumber);
        }
    }
    return 0;
}
