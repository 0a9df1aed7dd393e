/*
 * Checks how Backups names, orders, prunes and refuses backup files. The naming test compares
 * strings alone; the tests that write pass a folder inside a QTemporaryDir and a time counted from
 * one fixed moment, so file names can be compared with literal text. Only noHomeFolder lets
 * Backups choose the folder, with the environment altered so that there is none to choose. Writes
 * go through Backups::Write, and what is left on disk is then read back with Backups::List,
 * QFileInfo or OpenConfigFile.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "Backups.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"

// The backup every complete read-back leaves: its name, the newest kept,
// and a folder that cannot take it.
class TestBackups : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in the order declared. A slot with a namesake ending
    // in "_data" runs once for each row that namesake adds, so the two names must stay in step.
    void names_data();
    void names();
    void oldAndNewNamesTogether();
    void writesWhatWasRead();
    void keepsTheNewest();
    void folderThatCannotTakeIt_data();
    void folderThatCannotTakeIt();
    void sameSecondInTheOrderWritten();
    void noHomeFolder_data();
    void noHomeFolder();
};

namespace {

// The stamp "2025-03-14_09-26-53" in the expected names is this moment, so changing it means
// changing those strings too. Adding one second gives "2025-03-14_09-26-54".
const QDateTime When(QDate(2025, 3, 14), QTime(9, 26, 53));

} // namespace

// Each row streams its values in the order of the columns: file, port, expected name. The name is
// the stamp, the file's text if any is left, and the port's text, joined by underscores.
void TestBackups::names_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("name");

    QTest::newRow("COM1") << ""
                          << "COM1"
                          << "2025-03-14_09-26-53_COM1.qvx";
    // The leading slash leaves nothing behind, while the inner one becomes a hyphen.
    QTest::newRow("device path") << ""
                                 << "/dev/ttyUSB0"
                                 << "2025-03-14_09-26-53_dev-ttyUSB0.qvx";
    QTest::newRow("device server") << ""
                                   << "tcp://10.1.2.3:4001"
                                   << "2025-03-14_09-26-53_10.1.2.3-4001.qvx";
    // The scheme and the brackets go, and the run of two colons becomes a single hyphen.
    QTest::newRow("IPv6 server") << ""
                                 << "tcp://[fd00::12]:4001"
                                 << "2025-03-14_09-26-53_fd00-12-4001.qvx";
    QTest::newRow("RFC 2217 server") << ""
                                     << "rfc2217://10.1.2.3:4001"
                                     << "2025-03-14_09-26-53_10.1.2.3-4001.qvx";
    // No port text may lead out of the folder or hide the file.
    QTest::newRow("climbing out") << ""
                                  << "../../etc/passwd"
                                  << "2025-03-14_09-26-53_etc-passwd.qvx";
    // With no usable character left in the port, the word "port" stands in, so the name still has
    // a port field.
    QTest::newRow("dots only") << ""
                               << ".."
                               << "2025-03-14_09-26-53_port.qvx";
    QTest::newRow("empty") << ""
                           << ""
                           << "2025-03-14_09-26-53_port.qvx";
    // Here the character outside ASCII becomes a hyphen, as the blank does; in the file's text
    // such letters are kept, as the accents row shows.
    QTest::newRow("Latin-1 and blanks") << ""
                                        << "Ger\xe4t 2"
                                        << "2025-03-14_09-26-53_Ger-t-2.qvx";

    QTest::newRow("file and port") << "lobby"
                                   << "COM1"
                                   << "2025-03-14_09-26-53_lobby_COM1.qvx";
    QTest::newRow("file and server") << "lobby"
                                     << "tcp://10.0.0.5:4001"
                                     << "2025-03-14_09-26-53_lobby_10.0.0.5-4001.qvx";
    // The file's text keeps its letters, of any alphabet, and holds neither
    // the separator nor what a file name cannot hold on any system.
    QTest::newRow("blanks and separators") << "Hotel Lobby_east:2"
                                           << "COM2"
                                           << "2025-03-14_09-26-53_Hotel-Lobby-east-2_COM2.qvx";
    QTest::newRow("accents") << QString::fromUtf8("Caf\xc3\xa9 Z\xc3\xbcrich") << "COM1"
                             << QString::fromUtf8("2025-03-14_09-26-53_Caf\xc3\xa9-Z\xc3\xbcrich_COM1.qvx");
    QTest::newRow("forbidden characters") << "a<b>c\"d|e?f*g\\h"
                                          << "COM1"
                                          << "2025-03-14_09-26-53_a-b-c-d-e-f-g-h_COM1.qvx";
    QTest::newRow("hidden and climbing") << "../.hidden"
                                         << "COM1"
                                         << "2025-03-14_09-26-53_hidden_COM1.qvx";
    // Text that reduces to nothing drops the whole field with its separator, giving the same name
    // as a backup without a file.
    QTest::newRow("nothing left of the file") << "__"
                                              << "COM1"
                                              << "2025-03-14_09-26-53_COM1.qvx";
    // The file's text is cut to 40 characters: 60 go in, 40 come out, and the port after them
    // stays whole.
    QTest::newRow("long file name") << QString(
        60, QLatin1Char(
                'x')) << "COM1" << QStringLiteral("2025-03-14_09-26-53_%1_COM1.qvx").arg(QString(40, QLatin1Char('x')));
}

void TestBackups::names()
{
    QFETCH(QString, file);
    QFETCH(QString, port);
    QFETCH(QString, name);
    QCOMPARE(Backups::FileName(When, file, port), name);
    // The overload that takes no file must agree with the one given an empty file.
    if (file.isEmpty())
        QCOMPARE(Backups::FileName(When, port), name);
    QVERIFY(Backups::IsBackupName(name));
    // A number passed last goes between the port and the extension: "..._COM1.qvx" becomes
    // "..._COM1_3.qvx".
    QCOMPARE(Backups::FileName(When, file, port, 3),
             QString(name).replace(QStringLiteral(".qvx"), QStringLiteral("_3.qvx")));
}

// Backups made before the open file was part of the name are still backups:
// listed in time order with the new ones, and pruned with them.
void TestBackups::oldAndNewNamesTogether()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    // By age, the entry at 2 is the oldest, being from the day before; 0 and 1 share a second, and
    // the suffix "_2" makes 1 the newer. The checks below rely on these positions.
    const QStringList old{QStringLiteral("2025-03-14_09-26-53_COM1.qvx"),
                          QStringLiteral("2025-03-14_09-26-53_COM1_2.qvx"),
                          QStringLiteral("2025-03-13_10-00-00_tcp-10.1.2.3-4001.qvx")};
    for (const QString &name : old)
        QVERIFY(SaveConfigFile(dir.filePath(name), DeviceConfig()));
    // Not backups: another separator count, or no stamp.
    const QStringList others{QStringLiteral("2025-03-14_09-26-53_a_b_c.qvx"), QStringLiteral("lobby_COM1.qvx")};
    for (const QString &name : others) {
        QVERIFY(!Backups::IsBackupName(name));
        QVERIFY(SaveConfigFile(dir.filePath(name), DeviceConfig()));
    }

    QString newer;
    QString same;
    QVERIFY(Backups::Write(DeviceConfig(), QStringLiteral("lobby"), QStringLiteral("COM1"), &newer, folder,
                           When.addSecs(1)));
    QVERIFY(Backups::Write(DeviceConfig(), QStringLiteral("lobby"), QStringLiteral("COM1"), &same, folder,
                           When.addSecs(1)));
    QCOMPARE(QFileInfo(same).fileName(), QStringLiteral("2025-03-14_09-26-54_lobby_COM1_2.qvx"));
    // List gives the newest first: the two of 09-26-54 with "_2" ahead, then the two of 09-26-53
    // likewise, then the one of 13 March. The two other files do not appear.
    QCOMPARE(Backups::List(folder),
             (QStringList{same, newer, dir.filePath(old.at(1)), dir.filePath(old.at(0)), dir.filePath(old.at(2))}));

    // Enough new ones to push the old out: the oldest go first, whatever
    // their names, and the user's files stay.
    for (int n = 0; n < Backups::Kept - 3; ++n)
        QVERIFY(Backups::Write(DeviceConfig(), QStringLiteral("lobby"), QStringLiteral("COM1"), nullptr, folder,
                               When.addSecs(10 + n)));
    // Three old backups, two new ones and Kept - 3 more make Kept + 2, so exactly two must go: the
    // one of 13 March, then the unnumbered one of 09-26-53. Its "_2" neighbour is the oldest left.
    const QStringList kept = Backups::List(folder);
    QCOMPARE(kept.size(), Backups::Kept);
    QVERIFY(kept.contains(dir.filePath(old.at(1))));
    QVERIFY(!QFileInfo::exists(dir.filePath(old.at(0))));
    QVERIFY(!QFileInfo::exists(dir.filePath(old.at(2))));
    for (const QString &name : others)
        QVERIFY(QFileInfo::exists(dir.filePath(name)));
}

void TestBackups::writesWhatWasRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither level of this path exists yet, so Write has to create both.
    const QString folder = dir.filePath(QStringLiteral("data/backups"));
    DeviceConfig read;
    read.Outputs[2].Name = "Foyer";
    read.Outputs[2].Level = 20;
    read.System.EMSource = 9;

    QString path;
    QVERIFY(Backups::Write(read, QStringLiteral("COM2"), &path, folder, When));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("2025-03-14_09-26-53_COM2.qvx"));
    DeviceConfig loaded;
    QVERIFY(OpenConfigFile(path, loaded));
    QCOMPARE(loaded, read);

    // A second read in the same second is a file of its own, and the newer.
    QString second;
    QVERIFY(Backups::Write(DeviceConfig(), QStringLiteral("COM2"), &second, folder, When));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("2025-03-14_09-26-53_COM2_2.qvx"));
    QCOMPARE(Backups::List(folder), (QStringList{second, path}));
}

void TestBackups::keepsTheNewest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    // The user's own files there are never touched, backups or not.
    const QString own = dir.filePath(QStringLiteral("hotel.qvx"));
    QVERIFY(SaveConfigFile(own, DeviceConfig()));

    // Five more than are kept, so five must go. The index written - 2 used below is odd only while
    // Kept is even; with an odd Kept the last odd write would be written - 1.
    const int written = Backups::Kept + 5;
    QStringList paths;
    for (int n = 0; n < written; ++n) {
        QString path;
        // Written out of time order (the odd ones days later): the time in
        // the name decides which go.
        const QDateTime when = When.addSecs(qint64(n % 2 == 0 ? n : n + 3000) * 60);
        // Writes 0, 2 and 4 are stamped 0, 2 and 4 minutes after When, writes 1 and 3 are stamped
        // 3001 and 3003 minutes after. No two share a stamp, so no name gets a number.
        QVERIFY(Backups::Write(DeviceConfig(), QStringLiteral("COM1"), &path, folder, when));
        paths << path;
    }
    const QStringList kept = Backups::List(folder);
    QCOMPARE(kept.size(), Backups::Kept);
    // The oldest five are the first five even-numbered writes.
    for (int n = 0; n < 10; n += 2)
        QVERIFY2(!QFileInfo::exists(paths.at(n)), qPrintable(paths.at(n)));
    // Write 10 is the oldest survivor, since 0, 2, 4, 6 and 8 are the five that go.
    QVERIFY(QFileInfo::exists(paths.at(10)));
    QCOMPARE(kept.first(), paths.at(written - 2)); // the last odd one
    QCOMPARE(kept.last(), paths.at(10));
    QVERIFY(QFileInfo::exists(own));
}

void TestBackups::folderThatCannotTakeIt_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("a file where the folder goes") << false;
    QTest::newRow("a read-only folder") << true;
}

void TestBackups::folderThatCannotTakeIt()
{
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("backups"));
    if (readOnly) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // Root can write whatever the permission bits say, so the write would succeed and the test
        // would prove nothing; it is skipped then.
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
            QSKIP("This user may write into a read-only folder (root).");
    } else {
        // An ordinary file takes the folder's path, so no folder can be made there. It is created
        // by opening it and closed at the end of this block.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const Result written = Backups::Write(DeviceConfig(), QStringLiteral("COM1"), nullptr, folder, When);
    QVERIFY(!written);
    QVERIFY2(written.Message.startsWith(QStringLiteral("The backup of what was read could not be written to ")),
             qPrintable(written.Message));
    QVERIFY2(written.Message.contains(QDir::toNativeSeparators(folder)), qPrintable(written.Message));
    // Gives the owner write access again before the temporary folder is removed at the end of the
    // scope.
    if (readOnly)
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Backups of one second sort in the order they were written, whatever file
// and port each names.
void TestBackups::sameSecondInTheOrderWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList written;
    for (const QString &file : {QStringLiteral("zebra"), QString(), QStringLiteral("alpha"), QStringLiteral("zebra")}) {
        QString path;
        QVERIFY(Backups::Write(DeviceConfig(), file, QStringLiteral("COM2"), &path, dir.path(), When));
        // Prepending builds the list newest first, the order List returns.
        written.prepend(path);
    }
    QCOMPARE(Backups::List(dir.path()), written);
    // The number counts the backups of that second, not those of the same name: this is the fourth
    // file, so it gets "_4" although only one earlier file names zebra.
    QCOMPARE(QFileInfo(written.first()).fileName(), QStringLiteral("2025-03-14_09-26-53_zebra_COM2_4.qvx"));
}

// Without a home folder the data location would be under the root of the
// file system: no backup is written, and the result says why.
void TestBackups::noHomeFolder_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("why");
    QTest::newRow("HOME not set") << QByteArray() << QStringLiteral("there is no home folder (HOME is not set)");
    QTest::newRow("HOME the root") << QByteArray("/") << QStringLiteral("there is no home folder (HOME is /)");
}

void TestBackups::noHomeFolder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the data folder in the user's profile, not under HOME");
#endif
    QFETCH(QByteArray, home);
    QFETCH(QString, why);
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // qgetenv returns an empty array both for an unset variable and for an empty one, so whether
    // it was set is remembered separately.
    const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    if (home.isEmpty())
        qunsetenv("HOME");
    else
        qputenv("HOME", home);
    // This variable would name a data location of its own, whatever HOME holds, so it has to go as
    // well.
    qunsetenv("XDG_DATA_HOME");
    const QString folder = Backups::Folder();
    QString path;
    const Result written = Backups::Write(DeviceConfig(), QStringLiteral("COM1"), &path);
    // The environment is put back before the first check, because a failing QCOMPARE or QVERIFY
    // returns at once and would leave later tests with the altered HOME. The results are held in
    // locals until then.
    qputenv("HOME", oldHome);
    if (hadData)
        qputenv("XDG_DATA_HOME", oldData);
    QCOMPARE(folder, QString());
    QVERIFY(Backups::List(folder).isEmpty());
    QVERIFY(!written);
    QCOMPARE(written.Message, QStringLiteral("No backup of what was read was written: ") + why);
    // A refused write must leave the caller's path as it was, here still empty.
    QVERIFY(path.isEmpty());
}

// The class with Q_OBJECT is defined in a source file, not a header, so the moc output has to be
// included at the end, after the class.
QVR_TEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
