#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "ScriptedPort.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "Transfers.h"

Q_DECLARE_METATYPE(DeviceConfig)

// Files that are not what the loader expects, read from disk through the
// same loader File Open uses, and saves that cannot complete.
namespace {

QByteArray Joined(const QByteArrayList &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// A configuration that differs from the defaults everywhere a bad file
// could leave its mark.
DeviceConfig Before()
{
    DeviceConfig config;
    for (int i = 0; i < OutputCount; ++i) {
        config.Outputs[i].Name = "Before " + QByteArray::number(i);
        config.Outputs[i].Level = 20;
    }
    for (int i = 0; i < InputCount; ++i)
        config.Inputs[i].Name = "Line before";
    config.System.EMLevel = 7;
    config.System.DeviceVersion = "1.05";
    return config;
}

// Every byte value but the line ends, so the whole text is one line.
QByteArray BinaryWithoutLineEnds(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i) {
        const char c = char(i * 37 + 11);
        if (c != '\r' && c != '\n')
            bytes += c;
    }
    return bytes;
}

// The widths every line of a configuration file has.
QList<int> FixedWidths()
{
    QList<int> widths{30, 5};
    for (int i = 0; i < OutputCount; ++i)
        widths << 56;
    for (int i = 0; i < ZoneCount; ++i)
        widths << 12;
    for (int i = 0; i < GroupCount; ++i)
        widths << 8;
    for (int i = 0; i < InputCount; ++i)
        widths << 20;
    widths << 64;
    return widths;
}

QList<int> Widths(const QByteArrayList &lines)
{
    QList<int> widths;
    for (const QByteArray &line : lines)
        widths << int(line.size());
    return widths;
}

DeviceConfig AllZ()
{
    DeviceConfig config;
    const QByteArray z16(16, 'Z');
    for (OutputSettings &out : config.Outputs)
        out = OutputSettings{false, z16, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (EqSettings &eq : config.Eq)
        eq = EqSettings{0, 0, 0};
    for (GroupSettings &group : config.Groups)
        group = GroupSettings{0, false};
    for (InputSettings &in : config.Inputs)
        in = InputSettings{z16, 0};
    SystemSettings &s = config.System;
    s.MicGates = s.MicPriorityAttenuation = s.MicPriorityHold = s.MicPriorityRelease = 0;
    s.PagingMicOffset = s.PMPriorityAttenuation = s.PMPriorityHold = s.PMPriorityRelease = 0;
    s.LinePriorityHold = s.LinePriorityRelease = s.PowerUpMode = s.ZoneOffset = 0;
    s.EMLevel = s.EMSource = 0;
    s.AccessContactsInput = false;
    s.MuteContactsNO = false;
    return config;
}

// The lines of a file whose every field holds "ZZZZ", names included.
QByteArrayList AllZLines()
{
    QByteArrayList lines = ConfigFileLines(DeviceConfig());
    for (int i = 0; i < lines.size(); ++i) {
        if (i >= 2)
            lines[i] = QByteArray(lines[i].size(), 'Z');
    }
    return lines;
}

// A configuration that is not the defaults, to tell a load from a reset.
DeviceConfig Sample()
{
    DeviceConfig config;
    config.Outputs[0].Name = "Reception";
    config.Outputs[0].Level = 20;
    config.Outputs[3].Stereo = false;
    config.Outputs[9].Source = 4;
    config.Eq[2].Bass = 14;
    config.Groups[1] = GroupSettings{0x15, true};
    config.Inputs[7] = InputSettings{"CD player", 3};
    config.System.EMSource = 11;
    config.System.ZoneOffset = 13;
    return config;
}

// The save under way runs with a file size limit, which the system treats
// as a full disk: the write fails with EFBIG instead of killing the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool IsOk() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// A small file system of its own, filled up but for the old file. Needs the
// right to mount, which only some machines give.
class FullFileSystem
{
public:
    explicit FullFileSystem(const QString &where)
        : m_where(QFile::encodeName(where))
    {
        m_mounted = ::mount("tmpfs", m_where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") == 0;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(m_where.constData(), MNT_DETACH);
    }
    bool IsMounted() const { return m_mounted; }
    // Writes filler until the file system refuses more.
    void Fill() const
    {
        QFile filler(QFile::decodeName(m_where) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {
        }
    }

private:
    QByteArray m_where;
    bool m_mounted = false;
};

} // namespace

class TestBadFiles : public QObject
{
    Q_OBJECT

private slots:
    void refusedFileLeavesConfigAlone_data();
    void refusedFileLeavesConfigAlone();
    void oddFileOpensAsDocumented_data();
    void oddFileOpensAsDocumented();
    void whateverOpensSavesAsWellFormedFile_data();
    void whateverOpensSavesAsWellFormedFile();
    void pathThatIsNoFileIsRefused_data();
    void pathThatIsNoFileIsRefused();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveIntoReadOnlyFolderKeepsOldFile();
    void saveOntoFullFileSystemKeepsOldFile();
    void valuesNoMixerKnowsSendNothing();

private:
    QTemporaryDir m_dir;
};

void TestBadFiles::refusedFileLeavesConfigAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArrayList sample = ConfigFileLines(Sample());
    QTest::newRow("empty") << QByteArray() << "has 0 lines";
    QTest::newRow("binary, no line end") << BinaryWithoutLineEnds(4096) << "has 1 lines";
    // No line of a configuration comes near 4 KiB: a longer one is
    // refused by its number, the rest of it never read.
    const QString tooLong = QStringLiteral("line %1 is longer than 4096 characters");
    QTest::newRow("one line of 1 MB") << QByteArray(1 << 20, 'A') + "\r\n" << tooLong.arg(1);
    QTest::newRow("34 lines") << Joined(sample.mid(0, 34)) << "has 34 lines";
    QTest::newRow("34 lines, no end on the last") << Joined(sample.mid(0, 34)).chopped(2) << "has 34 lines";
    QTest::newRow("only line ends") << QByteArray(20, '\n') << "has 20 lines";
    QTest::newRow("NULs") << QByteArray(4096, '\0') << "has 1 lines";

    const QString notHeader = QStringLiteral("is not a QVR-1 configuration file: its first line is not the header (");
    QByteArrayList bigFirst = sample;
    bigFirst[0] = QByteArray(1 << 20, '\xFF');
    QTest::newRow("1 MB first line") << Joined(bigFirst) << tooLong.arg(1);
    QByteArrayList binaryVersion = sample;
    binaryVersion[1] = BinaryWithoutLineEnds(1 << 20);
    QTest::newRow("1 MB binary version line") << Joined(binaryVersion) << tooLong.arg(2);
    QByteArrayList longOutput = sample;
    longOutput[2] += QByteArray(1 << 20, '7');
    QTest::newRow("output line of 1 MB") << Joined(longOutput) << tooLong.arg(3);
    QTest::newRow("4097 characters before the header")
        << QByteArray(4097, ' ') + "\n" + Joined(sample) << tooLong.arg(1);
}

// A file of fewer than 35 lines, or without the header, is refused whole,
// with the file named.
void TestBadFiles::refusedFileLeavesConfigAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    const QString path = m_dir.filePath(QStringLiteral("refused.qvx"));
    QVERIFY(WriteBytes(path, bytes));
    DeviceConfig config = Before();
    QByteArrayList lines{"kept"};

    const Result result = OpenConfigFile(path, config, &lines);

    QVERIFY(!result.Ok);
    QVERIFY2(result.Message.contains(message), qPrintable(result.Message));
    QVERIFY2(result.Message.contains(QStringLiteral("refused.qvx")), qPrintable(result.Message));
    QCOMPARE(config, Before());
    QCOMPARE(lines, QByteArrayList{"kept"});
}

void TestBadFiles::oddFileOpensAsDocumented_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DeviceConfig>("expected");

    const QByteArrayList sample = ConfigFileLines(Sample());

    QByteArrayList tenThousand = sample;
    for (int i = tenThousand.size(); i < 10000; ++i)
        tenThousand << "0001" + QByteArray::number(i) + QByteArray(40, 'F');
    QTest::newRow("10,000 lines") << Joined(tenThousand) << Sample();

    QTest::newRow("every field ZZZZ") << Joined(AllZLines()) << AllZ();

    // The version line is never examined.
    QByteArrayList binaryVersion = sample;
    binaryVersion[1] = BinaryWithoutLineEnds(4096);
    QTest::newRow("4 KiB binary version line") << Joined(binaryVersion) << Sample();

    // A long line gives its fields from its first columns; the rest is
    // never used.
    QByteArrayList longOutput = sample;
    longOutput[2] += QByteArray(4096 - longOutput[2].size(), '7');
    QTest::newRow("output line of 4 KiB") << Joined(longOutput) << Sample();

    // Nothing after the 35th line is read, however long.
    QTest::newRow("1 MB line after the last") << Joined(sample) + BinaryWithoutLineEnds(1 << 20) << Sample();

    // Names keep what is inside them; only their trailing blanks and
    // control characters go.
    QByteArrayList controls = sample;
    controls[2].replace(4, 16, QByteArray("Re\tcep\x01ti\x7Fon\x1B\x02\x03\x04", 16));
    controls[33].replace(0, 16,
                         QByteArray("\x01\x02"
                                    "CD\x1F"
                                    "pl\xE9"
                                    "yer\x05\x06\x07  ",
                                    16));
    DeviceConfig controlNames = Sample();
    controlNames.Outputs[0].Name = QByteArray("Re\tcep\x01ti\x7Fon", 12);
    controlNames.Inputs[7].Name = QByteArray("\x01\x02"
                                             "CD\x1F"
                                             "pl\xE9"
                                             "yer",
                                             11);
    QTest::newRow("names with control characters") << Joined(controls) << controlNames;

    // Line ends of any kind, mixed, split the lines alike.
    QByteArray mixed = sample.at(0);
    for (int i = 1; i < sample.size(); ++i)
        mixed += (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n") + sample.at(i);
    QTest::newRow("mixed line ends, none at the end") << mixed << Sample();

    // A NUL inside a hex field makes that field 0 and touches nothing else.
    QByteArrayList nul = sample;
    nul[2][44] = '\0';
    DeviceConfig nulLevel = Sample();
    nulLevel.Outputs[0].Level = 0;
    QTest::newRow("NUL in a level field") << Joined(nul) << nulLevel;
}

void TestBadFiles::oddFileOpensAsDocumented()
{
    QFETCH(QByteArray, bytes);
    QFETCH(DeviceConfig, expected);

    const QString path = m_dir.filePath(QStringLiteral("odd.qvx"));
    QVERIFY(WriteBytes(path, bytes));
    DeviceConfig config = Before();

    const Result result = OpenConfigFile(path, config);

    QVERIFY2(result.Ok, qPrintable(result.Message));
    QCOMPARE(config, expected);
}

void TestBadFiles::whateverOpensSavesAsWellFormedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray binary = "MARLO ELECTRONICS QVR-1 CONFIG\r\n";
    for (int i = 0; i < 64 * 256; ++i)
        binary += char(i * 73 + i / 256);
    QTest::newRow("binary with line ends") << binary;
    QTest::newRow("every field ZZZZ") << Joined(AllZLines());

    QByteArrayList sample = ConfigFileLines(Sample());
    for (int n = 2; n < 35; ++n)
        sample[n] = QByteArray(sample[n].size(), '\x01');
    QTest::newRow("control characters everywhere") << Joined(sample);

    QByteArrayList ff = ConfigFileLines(Sample());
    for (int n = 2; n < 35; ++n)
        ff[n] = QByteArray(sample[n].size(), 'F');
    QTest::newRow("every field FFFF") << Joined(ff);
}

// Whatever a file loads into, the next save writes a file of 35 lines of
// the fixed widths that loads back to the same configuration: a bad file
// can never spread into a worse one.
void TestBadFiles::whateverOpensSavesAsWellFormedFile()
{
    QFETCH(QByteArray, bytes);

    const QString path = m_dir.filePath(QStringLiteral("any.qvx"));
    QVERIFY(WriteBytes(path, bytes));
    DeviceConfig config;
    const Result opened = OpenConfigFile(path, config);
    if (TextFile::SplitLines(bytes).size() < ConfigFileLineCount) {
        QVERIFY(!opened.Ok);
        return;
    }
    QVERIFY2(opened.Ok, qPrintable(opened.Message));

    const QString again = m_dir.filePath(QStringLiteral("again.qvx"));
    const Result saved = SaveConfigFile(again, config);
    QVERIFY2(saved.Ok, qPrintable(saved.Message));
    const QByteArray written = ReadBytes(again);
    QVERIFY(written.endsWith("\r\n"));
    QCOMPARE(written.count("\r\n"), 35);
    QCOMPARE(Widths(TextFile::SplitLines(written)), FixedWidths());

    DeviceConfig reloaded;
    QVERIFY(OpenConfigFile(again, reloaded).Ok);
    DeviceConfig expected = config;
    // Control characters of names are blanked by the save, and blanks at
    // the end of a name do not come back.
    auto blank = [](QByteArray &name) {
        for (char &c : name) {
            if (static_cast<unsigned char>(c) < 32)
                c = ' ';
        }
        while (name.endsWith(' '))
            name.chop(1);
    };
    for (OutputSettings &out : expected.Outputs)
        blank(out.Name);
    for (InputSettings &in : expected.Inputs)
        blank(in.Name);
    QCOMPARE(reloaded, expected);
}

void TestBadFiles::pathThatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << QStringLiteral("missing.qvx");
    QTest::newRow("a folder") << QStringLiteral("folder.qvx");
    QTest::newRow("below a file") << QStringLiteral("plain/inside.qvx");
}

void TestBadFiles::pathThatIsNoFileIsRefused()
{
    QFETCH(QString, path);
    QDir(m_dir.path()).mkpath(QStringLiteral("folder.qvx"));
    QVERIFY(WriteBytes(m_dir.filePath(QStringLiteral("plain")), "x"));

    DeviceConfig config = Before();
    const Result result = OpenConfigFile(m_dir.filePath(path), config);

    QVERIFY(!result.Ok);
    QVERIFY(!result.Message.isEmpty());
    QCOMPARE(config, Before());
}

void TestBadFiles::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("export_");
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("sizeLimit");
    // The limit lets the temporary file be made but not filled, as on a
    // full disk; the others fail on making it.
    for (bool isExport : {false, true}) {
        const char *what = isExport ? "export" : "save";
        QTest::addRow("%s, disk full", what) << isExport << QStringLiteral("old.qvx") << qint64(100);
        QTest::addRow("%s, parent is a file", what) << isExport << QStringLiteral("old.qvx/new.qvx") << qint64(-1);
        QTest::addRow("%s, missing folder", what) << isExport << QStringLiteral("nowhere/new.qvx") << qint64(-1);
    }
}

// The configuration file and the command export are written alike; both
// keep the old file when the new one cannot be written whole.
void TestBadFiles::failedSaveKeepsOldFile()
{
    QFETCH(bool, export_);
    QFETCH(QString, target);
    QFETCH(qint64, sizeLimit);

    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.qvx"));
    const auto write = [export_](const QString &path, const DeviceConfig &config) {
        return export_ ? CommandExport::ExportCommands(config, path) : SaveConfigFile(path, config);
    };
    QVERIFY(write(old, Sample()).Ok);
    const QByteArray oldBytes = ReadBytes(old);
    DeviceConfig changed = Sample();
    changed.Outputs[0].Name = "Changed";

    Result result;
    if (sizeLimit >= 0) {
        FileSizeLimit limit(static_cast<rlim_t>(sizeLimit));
        if (!limit.IsOk())
            QSKIP("The file size limit cannot be set here.");
        result = write(dir.filePath(target), changed);
    } else {
        result = write(dir.filePath(target), changed);
    }

    QVERIFY(!result.Ok);
    QVERIFY2(result.Message.startsWith(QStringLiteral("Cannot write")), qPrintable(result.Message));
    QCOMPARE(ReadBytes(old), oldBytes);
    // No temporary file is left behind beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.qvx")});
}

// The folder and the file are read-only. The superuser writes anyway, so a
// test run as root saves from a child that has given root up.
void TestBadFiles::saveIntoReadOnlyFolderKeepsOldFile()
{
    QTemporaryDir outer;
    const QString folder = outer.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/old.qvx");
    QVERIFY(SaveConfigFile(old, Sample()).Ok);
    const QByteArray oldBytes = ReadBytes(old);
    DeviceConfig changed = Sample();
    changed.Outputs[0].Name = "Changed";

    QVERIFY(::chmod(QFile::encodeName(old).constData(), 0444) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(outer.path()).constData(), 0755) == 0);
    auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

    if (::geteuid() != 0) {
        const Result result = SaveConfigFile(old, changed);
        QVERIFY(!result.Ok);
        QVERIFY2(result.Message.startsWith(QStringLiteral("Cannot write")), qPrintable(result.Message));
    } else {
        const pid_t child = ::fork();
        if (child == 0) {
            constexpr uid_t nobody = 65534;
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
            const Result result = SaveConfigFile(old, changed);
            ::_exit(result.Ok ? 1 : result.Message.startsWith(QStringLiteral("Cannot write")) ? 0 : 2);
        }
        int status = 0;
        QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3)
            QSKIP("Cannot give up root here.");
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    QCOMPARE(ReadBytes(old), oldBytes);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("old.qvx")});
}

// A real file system with no room left, for what the size limit above
// stands in for.
void TestBadFiles::saveOntoFullFileSystemKeepsOldFile()
{
    QTemporaryDir outer;
    const QString where = outer.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(where));
    FullFileSystem fileSystem(where);
    if (!fileSystem.IsMounted())
        QSKIP("No right to mount a small file system here; the size limit case stands in.");
    const QString old = where + QStringLiteral("/old.qvx");
    QVERIFY(SaveConfigFile(old, Sample()).Ok);
    const QByteArray oldBytes = ReadBytes(old);
    fileSystem.Fill();
    DeviceConfig changed = Sample();
    changed.Outputs[0].Name = "Changed";

    const Result result = SaveConfigFile(old, changed);

    QVERIFY(!result.Ok);
    QVERIFY2(result.Message.startsWith(QStringLiteral("Cannot write")), qPrintable(result.Message));
    QCOMPARE(ReadBytes(old), oldBytes);
}

// A file full of FFFF opens (values are stored as read), but such values
// have no text on the wire: Send All and the export refuse before their
// first command, naming what is wrong, and the old export stays.
void TestBadFiles::valuesNoMixerKnowsSendNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ffff.qvx"));
    QVERIFY(WriteBytes(path, Joined([] {
                           QByteArrayList lines = ConfigFileLines(DeviceConfig());
                           for (int i = 2; i < lines.size(); ++i)
                               lines[i] = QByteArray(lines[i].size(), 'F');
                           return lines;
                       }())));
    DeviceConfig config;
    QVERIFY(OpenConfigFile(path, config).Ok);
    QCOMPARE(config.Outputs[0].Level, 0xFFFF);

    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    const Result sent = Transfers::SendAll(channel, config);
    QVERIFY(!sent.Ok);
    QVERIFY(!sent.Message.isEmpty());
    QVERIFY(port.Writes.isEmpty());

    const QString exported = dir.filePath(QStringLiteral("old.txt"));
    QVERIFY(WriteBytes(exported, "<SY,R/>\r\n"));
    const Result export_ = CommandExport::ExportCommands(config, exported);
    QVERIFY(!export_.Ok);
    QVERIFY(!export_.Message.isEmpty());
    QCOMPARE(ReadBytes(exported), QByteArray("<SY,R/>\r\n"));
}

QVR_TEST_GUILESS_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
