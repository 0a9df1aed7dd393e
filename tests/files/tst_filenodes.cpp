#include <functional>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "PtyPair.h"
#include "TestFiles.h"
#include "TextFile.h"

// Saves and reads on what is not a regular file: FIFOs and a character
// device (a pseudo-terminal) are written to where they are and never
// replaced; reads refuse them at once instead of waiting on them. Every
// node is made here, in the test's own folder or by opening a terminal.
namespace {

QByteArray Encoded(const QString &path)
{
    return QFile::encodeName(path);
}

mode_t ModeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(Encoded(path).constData(), &info) == 0 ? info.st_mode : 0;
}

bool MakeFifo(const QString &path)
{
    return ::mkfifo(Encoded(path).constData(), 0600) == 0;
}

// Runs `call` on a thread of its own and gives it 20 s. A call that waits
// for ever is then let go by `release` (the other end of its FIFO opened,
// its terminal closed), so the test fails instead of hanging.
bool ReturnsInTime(const std::function<void()> &call, const std::function<void()> &release)
{
    QScopedPointer<QThread> thread(QThread::create(call));
    thread->start();
    const bool inTime = thread->wait(QDeadlineTimer(20000));
    if (!inTime) {
        release();
        thread->wait();
    }
    return inTime;
}

// Opens the writing end of a FIFO and closes it again: a reader waiting in
// its open or its read sees the end of the file.
void LetReaderGo(const QString &fifo)
{
    const int fd = ::open(Encoded(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// What arrives on `fd` until `count` bytes have come or 10 s have passed.
QByteArray Drain(int fd, qsizetype count)
{
    QByteArray got;
    const QDeadlineTimer deadline(10000);
    while (got.size() < count && !deadline.hasExpired()) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, int(deadline.remainingTime())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

DeviceConfig Sample()
{
    DeviceConfig config;
    config.Outputs[0].Name = "Reception";
    config.Outputs[0].Level = 20;
    config.Inputs[7] = InputSettings{"CD player", 3};
    config.System.EMSource = 11;
    return config;
}

QByteArray SampleBytes()
{
    QByteArray bytes;
    for (const QByteArray &line : ConfigFileLines(Sample()))
        bytes += line + "\r\n";
    return bytes;
}

} // namespace

class TestFileNodes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveGoesIntoFifo_data();
    void saveGoesIntoFifo();
    void fifoWithoutReaderFailsAtOnce();
    void fifoReaderThatStopsFailsTheSave();
    void saveGoesIntoTerminal_data();
    void saveGoesIntoTerminal();
    void folderIsRefused_data();
    void folderIsRefused();
    void regularFileIsStillReplacedWhole();
    void readRefusesWhatIsNoRegularFile_data();
    void readRefusesWhatIsNoRegularFile();
    void readFromPipeStopsAtTheLastLine();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileNodes::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileNodes::saveGoesIntoFifo_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("export_");
    QTest::newRow("save") << false << false;
    QTest::newRow("save through a link") << true << false;
    QTest::newRow("export") << false << true;
}

// As `qvr1ctl export FILE -o FIFO` hands a script the commands: the program
// that reads the FIFO gets every byte, and the FIFO is still there after.
void TestFileNodes::saveGoesIntoFifo()
{
    QFETCH(bool, throughLink);
    QFETCH(bool, export_);
    const QString fifo = m_dir->filePath(QStringLiteral("commands.fifo"));
    QVERIFY(MakeFifo(fifo));
    QString target = fifo;
    if (throughLink) {
        target = m_dir->filePath(QStringLiteral("link.qvx"));
        QVERIFY(QFile::link(fifo, target));
    }
    const int reader = ::open(Encoded(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });

    QByteArray expected;
    if (export_) {
        const QString file = m_dir->filePath(QStringLiteral("file.txt"));
        QVERIFY(CommandExport::ExportCommands(Sample(), file).Ok);
        expected = ReadBytes(file);
        QVERIFY(expected.size() > 1000);
        const Result written = CommandExport::ExportCommands(Sample(), target);
        QVERIFY2(written.Ok, qPrintable(written.Message));
    } else {
        expected = SampleBytes();
        const Result written = SaveConfigFile(target, Sample());
        QVERIFY2(written.Ok, qPrintable(written.Message));
    }

    QCOMPARE(Drain(reader, expected.size()), expected);
    QVERIFY(S_ISFIFO(ModeOf(fifo)));
    if (throughLink)
        QCOMPARE(QFileInfo(target).symLinkTarget(), fifo);
    // Nothing was made beside it: no temporary file, no regular file.
    QStringList names =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("file.txt"));
    names.removeAll(QStringLiteral("link.qvx"));
    QCOMPARE(names, QStringList{QStringLiteral("commands.fifo")});
}

// No program reads the FIFO: the save says so at once instead of waiting
// for one, and the FIFO stays.
void TestFileNodes::fifoWithoutReaderFailsAtOnce()
{
    const QString fifo = m_dir->filePath(QStringLiteral("nobody.txt"));
    QVERIFY(MakeFifo(fifo));
    int reader = -1;
    const auto closeReader = qScopeGuard([&] {
        if (reader >= 0)
            ::close(reader);
    });
    Result written;
    QVERIFY(ReturnsInTime([&] { written = TextFile::WriteLines(fifo, {"<SY,R/>"}); },
                          [&] { reader = ::open(Encoded(fifo).constData(), O_RDONLY | O_NONBLOCK); }));
    QVERIFY(!written.Ok);
    QCOMPARE(written.Message, QStringLiteral("Cannot write nobody.txt: no program is reading from it"));
    QVERIFY(S_ISFIFO(ModeOf(fifo)));
}

// The program reading the FIFO stops half-way through a long log: the save
// fails with a message, and this program goes on.
void TestFileNodes::fifoReaderThatStopsFailsTheSave()
{
    const QString fifo = m_dir->filePath(QStringLiteral("log.txt"));
    QVERIFY(MakeFifo(fifo));
    int reader = ::open(Encoded(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const auto closeReader = qScopeGuard([&] {
        if (reader >= 0)
            ::close(reader);
    });
    // Far more than a pipe holds, so the save is still writing when the
    // reader goes.
    const QByteArrayList lines(20000, QByteArray(60, 'x'));
    Result written;
    QScopedPointer<QThread> saving(QThread::create([&] { written = TextFile::WriteLines(fifo, lines); }));
    saving->start();
    QVERIFY(Drain(reader, 100).size() >= 100);
    ::close(std::exchange(reader, -1));
    QVERIFY(saving->wait(QDeadlineTimer(20000)));

    QVERIFY(!written.Ok);
    QCOMPARE(written.Message, QStringLiteral("Cannot write log.txt: the program reading from it has stopped"));
    QVERIFY(S_ISFIFO(ModeOf(fifo)));
}

void TestFileNodes::saveGoesIntoTerminal_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the terminal's device") << false;
    QTest::newRow("a link to it") << true;
}

// A character device, as /dev/null or a terminal is: the bytes go to it,
// read back here from the other side of the pseudo-terminal, and the
// device node stays what it was.
void TestFileNodes::saveGoesIntoTerminal()
{
    QFETCH(bool, throughLink);
    PtyPair terminal;
    QVERIFY(terminal.IsValid());
    QString target = terminal.SlavePath();
    if (throughLink) {
        target = m_dir->filePath(QStringLiteral("terminal.qvx"));
        QVERIFY(QFile::link(terminal.SlavePath(), target));
    }
    QVERIFY(S_ISCHR(ModeOf(target)));

    const Result written = SaveConfigFile(target, Sample());
    QVERIFY2(written.Ok, qPrintable(written.Message));

    QCOMPARE(terminal.Receive(SampleBytes().size(), 10000), SampleBytes());
    QVERIFY(S_ISCHR(ModeOf(terminal.SlavePath())));
    if (throughLink)
        QVERIFY(QFileInfo(target).isSymLink());
}

void TestFileNodes::folderIsRefused_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("a folder") << false;
    QTest::newRow("a link to a folder") << true;
}

void TestFileNodes::folderIsRefused()
{
    QFETCH(bool, throughLink);
    const QString folder = m_dir->filePath(QStringLiteral("site.qvx"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
    QString target = folder;
    if (throughLink) {
        target = m_dir->filePath(QStringLiteral("link.qvx"));
        QVERIFY(QFile::link(folder, target));
    }

    const Result written = SaveConfigFile(target, Sample());

    QVERIFY(!written.Ok);
    QCOMPARE(written.Message, QStringLiteral("Cannot write %1: it is a folder").arg(QFileInfo(target).fileName()));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

// A regular file is still replaced by a whole new one, never written over
// in place: a second name of the old file keeps the old bytes.
void TestFileNodes::regularFileIsStillReplacedWhole()
{
    const QString file = m_dir->filePath(QStringLiteral("site.qvx"));
    const QString oldName = m_dir->filePath(QStringLiteral("old.qvx"));
    QVERIFY(SaveConfigFile(file, DeviceConfig()).Ok);
    const QByteArray oldBytes = ReadBytes(file);
    QVERIFY(::link(Encoded(file).constData(), Encoded(oldName).constData()) == 0);

    QVERIFY(SaveConfigFile(file, Sample()).Ok);

    QCOMPARE(ReadBytes(file), SampleBytes());
    QCOMPARE(ReadBytes(oldName), oldBytes);
    QVERIFY(S_ISREG(ModeOf(file)));
}

void TestFileNodes::readRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("FIFO without a writer") << "fifo"
                                           << "a FIFO";
    QTest::newRow("FIFO held open by a writer") << "held fifo"
                                                << "a FIFO";
    QTest::newRow("terminal") << "terminal"
                              << "a character device";
    QTest::newRow("folder") << "folder"
                            << "a folder";
}

// File Open, Open Recent and `qvr1ctl show` read through here: a FIFO or a
// terminal that never sends an end would hold the window or the tool for
// ever, so they are refused before they are opened.
void TestFileNodes::readRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, words);
    const QString path = m_dir->filePath(QStringLiteral("site.qvx"));
    std::unique_ptr<PtyPair> terminal;
    int holder = -1;
    std::function<void()> release = [] {};
    if (kind == QLatin1String("fifo") || kind == QLatin1String("held fifo")) {
        QVERIFY(MakeFifo(path));
        if (kind == QLatin1String("held fifo"))
            holder = ::open(Encoded(path).constData(), O_RDWR | O_NONBLOCK);
        release = [&] {
            if (holder >= 0)
                ::close(std::exchange(holder, -1));
            LetReaderGo(path);
        };
    } else if (kind == QLatin1String("terminal")) {
        terminal = std::make_unique<PtyPair>();
        QVERIFY(terminal->IsValid());
        QVERIFY(QFile::link(terminal->SlavePath(), path));
        release = [&] { terminal.reset(); };
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    const auto closeHolder = qScopeGuard([&] {
        if (holder >= 0)
            ::close(holder);
    });

    const DeviceConfig before = Sample();
    DeviceConfig config = before;
    QByteArrayList lines{"kept"};
    Result opened;
    QVERIFY(ReturnsInTime([&] { opened = OpenConfigFile(path, config, &lines); }, release));

    QVERIFY(!opened.Ok);
    QCOMPARE(opened.Message, QStringLiteral("Cannot read site.qvx: it is not a regular file (%1)").arg(words));
    QCOMPARE(config, before);
    QCOMPARE(lines, QByteArrayList{"kept"});
}

// The standard input as `qvr1ctl show -` will read it: a pipe whose writer
// has sent a whole file and stays open. The read ends with the 35th line
// instead of waiting for an end that does not come.
void TestFileNodes::readFromPipeStopsAtTheLastLine()
{
    int ends[2];
    QVERIFY(::pipe(ends) == 0);
    const auto closeWriter = qScopeGuard([&] {
        if (ends[1] >= 0)
            ::close(ends[1]);
    });
    const QByteArray bytes = SampleBytes() + "more that is never read\r\n";
    QVERIFY(::write(ends[1], bytes.constData(), size_t(bytes.size())) == bytes.size());
    // Unbuffered, as the standard input must be opened for it: a buffered
    // QFile waits to fill its buffer from a pipe.
    QFile input;
    QVERIFY(input.open(ends[0], QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle));

    DeviceConfig config;
    QByteArrayList lines;
    Result opened;
    QVERIFY(ReturnsInTime([&] { opened = OpenConfigFile(input, QStringLiteral("standard input"), config, &lines); },
                          [&] { ::close(std::exchange(ends[1], -1)); }));

    QVERIFY2(opened.Ok, qPrintable(opened.Message));
    QCOMPARE(config, Sample());
    QCOMPARE(lines, ConfigFileLines(Sample()));
}

QVR_TEST_GUILESS_MAIN(TestFileNodes)
#include "tst_filenodes.moc"
