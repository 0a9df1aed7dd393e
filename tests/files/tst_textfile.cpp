#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "TestFiles.h"
#include "TextFile.h"

// A read takes the 35 lines of a configuration and no more: a huge file or
// a stream that never ends costs no more than a real file, and a line no
// configuration has is refused by its number.
namespace {

DeviceConfig Sample()
{
    DeviceConfig config;
    config.Outputs[0].Name = "Reception";
    config.Outputs[0].Level = 20;
    config.Outputs[9].Source = 4;
    config.Inputs[7] = InputSettings{"CD player", 3};
    config.System.EMSource = 11;
    return config;
}

QByteArray Joined(const QByteArrayList &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Bytes this process has read from files so far, where the system counts
// them; -1 where it does not.
qint64 BytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A stream that goes on: `head`, then `filler` over and over (up to a limit
// far beyond what a read may take, so a read without a bound still ends).
class EndlessStream final : public QIODevice
{
public:
    static constexpr qint64 Limit = 64 << 20;

    EndlessStream(const QByteArray &head, const QByteArray &filler)
        : m_head(head)
        , m_filler(filler)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 Served() const { return m_served; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 n = 0;
        for (; n < maxSize && m_served < Limit; ++n, ++m_served) {
            data[n] = m_served < m_head.size() ? m_head.at(m_served)
                                               : m_filler.at((m_served - m_head.size()) % m_filler.size());
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
    QByteArray m_filler;
    qint64 m_served = 0;
};

} // namespace

class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    void hugeFileReadsOnlyItsHead_data();
    void hugeFileReadsOnlyItsHead();
    void longLineIsRefused_data();
    void longLineIsRefused();
    void streamIsReadNoFurther_data();
    void streamIsReadNoFurther();

private:
    QTemporaryDir m_dir;
};

void TestTextFile::hugeFileReadsOnlyItsHead_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("garbage");
    // Made by growing the file: it holds no blocks, so it costs nothing.
    QTest::newRow("100 MB, NULs and no line end after line 35") << qint64(100) * 1000 * 1000 << QByteArray();
    QTest::newRow("50 MB of long lines of garbage from line 36")
        << qint64(50) * 1000 * 1000 << QByteArray(5000, '\xA5') + "\r";
}

void TestTextFile::hugeFileReadsOnlyItsHead()
{
    QFETCH(qint64, size);
    QFETCH(QByteArray, garbage);
    const QString path = m_dir.filePath(QStringLiteral("huge.qvx"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(Joined(ConfigFileLines(Sample()))) > 0);
        if (garbage.isEmpty()) {
            QVERIFY(file.resize(size));
        } else {
            QByteArray block;
            while (block.size() < (1 << 20))
                block += garbage;
            while (file.size() < size)
                QCOMPARE(file.write(block), block.size());
        }
    }
    QVERIFY(QFileInfo(path).size() >= size);

    const qint64 before = BytesReadSoFar();
    DeviceConfig config;
    QByteArrayList lines;
    const Result opened = OpenConfigFile(path, config, &lines);
    const qint64 after = BytesReadSoFar();

    QVERIFY2(opened.Ok, qPrintable(opened.Message));
    QCOMPARE(config, Sample());
    QCOMPARE(lines, ConfigFileLines(Sample()));
    if (before >= 0 && after >= 0)
        QVERIFY2(after - before < 256 * 1024, qPrintable(QStringLiteral("%1 bytes read").arg(after - before)));
}

void TestTextFile::longLineIsRefused_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("refused");
    QTest::newRow("5 KiB header") << 1 << 5 * 1024 << QByteArray("\r\n") << true;
    QTest::newRow("5 KiB version line") << 2 << 5 * 1024 << QByteArray("\r\n") << true;
    QTest::newRow("5 KiB zone line") << 3 << 5 * 1024 << QByteArray("\r\n") << true;
    QTest::newRow("5 KiB system line, last") << 35 << 5 * 1024 << QByteArray("\r\n") << true;
    QTest::newRow("5 KiB input line, CR alone") << 30 << 5 * 1024 << QByteArray("\r") << true;
    QTest::newRow("one character over") << 2 << 4097 << QByteArray("\n") << true;
    // The version line is never examined: the longest line taken loads.
    QTest::newRow("4096 characters") << 2 << 4096 << QByteArray("\n") << false;
    QTest::newRow("5 KiB line 36, never read") << 36 << 5 * 1024 << QByteArray("\r\n") << false;
}

void TestTextFile::longLineIsRefused()
{
    QFETCH(int, line);
    QFETCH(int, length);
    QFETCH(QByteArray, ending);
    QFETCH(bool, refused);
    QByteArrayList lines = ConfigFileLines(Sample());
    lines << "";
    // Padded out with what the field ends in, so a version line reads as one.
    QByteArray &chosen = lines[line - 1];
    chosen = chosen.leftJustified(length, line == 2 ? 'x' : ' ');
    QByteArray bytes;
    for (const QByteArray &each : lines)
        bytes += each + ending;
    const QString path = m_dir.filePath(QStringLiteral("long.qvx"));
    QVERIFY(WriteBytes(path, bytes));

    DeviceConfig config;
    const Result opened = OpenConfigFile(path, config);

    if (refused) {
        QVERIFY(!opened.Ok);
        QCOMPARE(opened.Message,
                 QStringLiteral("Cannot read long.qvx: line %1 is longer than 4096 characters").arg(line));
        QCOMPARE(config, DeviceConfig());
    } else {
        QVERIFY2(opened.Ok, qPrintable(opened.Message));
        QCOMPARE(config, Sample());
    }
}

void TestTextFile::streamIsReadNoFurther_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<QString>("message");
    const QByteArray file = Joined(ConfigFileLines(Sample()));
    QTest::newRow("short lines after the file") << file << QByteArray("0001ZZZZ\n") << QString();
    QTest::newRow("no line end after the file") << file << QByteArray("\xA5") << QString();
    QTest::newRow("no line end at all") << QByteArray() << QByteArray("MARLO ") << "line 1 is longer";
    QTest::newRow("empty lines, no header") << QByteArray() << QByteArray("\n") << "is not a QVR-1 configuration file";
}

// The standard input as qvr1ctl reads it with "-": what a stream gives past
// the 35th line, or past a line that is too long, is never asked for.
void TestTextFile::streamIsReadNoFurther()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(QString, message);
    EndlessStream stream(head, filler);

    DeviceConfig config;
    const Result opened = OpenConfigFile(stream, QStringLiteral("standard input"), config);

    if (message.isEmpty()) {
        QVERIFY2(opened.Ok, qPrintable(opened.Message));
        QCOMPARE(config, Sample());
    } else {
        QVERIFY(!opened.Ok);
        QVERIFY2(opened.Message.contains(QStringLiteral("standard input")), qPrintable(opened.Message));
        QVERIFY2(opened.Message.contains(message), qPrintable(opened.Message));
    }
    // What the reads of the device's buffer took, and no further.
    QVERIFY2(stream.Served() < 64 * 1024, qPrintable(QString::number(stream.Served())));
}

QVR_TEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
