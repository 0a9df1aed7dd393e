/*
 * Checks that an exported command file holds, byte for byte, what Send All would put on the line,
 * and that a failed export leaves the disk as it was. Setup functions shape a DeviceConfig; the
 * main test sends it through a CommandChannel to a ScriptedPort, exports the same configuration
 * and compares the two byte streams. The tests share one temporary directory, so each writes under
 * file names of its own.
 */
#include <QtTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "DeviceConfig.h"
#include "ScriptedPort.h"
#include "Transfers.h"

namespace {

using Setup = void (*)(DeviceConfig &);

// Opens without QIODevice::Text, so the CR LF endings arrive unchanged on every platform. A file
// that cannot be opened reads as empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Every value here must be one the export accepts, or the comparison never starts: an EQ value of
// 14 passes, while 15 is refused in badValueLeavesTheFileAlone().
void Busy(DeviceConfig &c)
{
    // The byte 0xE9 alone is Latin-1 and not valid UTF-8, so a conversion of the name on one side
    // only would show.
    c.Outputs[0].Name = "Caf\xe9 Bar";
    c.Outputs[1].Name = "Reception";
    c.Outputs[1].Stereo = false;
    c.Outputs[2].Name = "<Lobby>";
    c.Outputs[3].PriorityInput = 4;
    c.Outputs[4].MicEnables = 0xF;
    c.Outputs[4].MicPriorities = 0x5;
    c.Outputs[5].LineEnables = 0x0F;
    c.Outputs[6].Level = 62;
    c.Outputs[7].PageTrigger = 2;
    c.Eq[3] = {0, 14, 3};
    c.Groups[0] = {0x81, true};
    c.Groups[2] = {0x0E, false};
    c.Outputs[9].Name = QByteArray();
    c.Inputs[0].Name = "CD Player";
    c.Inputs[5].Gain = 0;
    c.Inputs[6].Gain = 24;
    c.System.PowerUpMode = 2;
    c.System.ZoneOffset = 15;
    c.System.MicGates = 0x6;
    c.System.EMSource = 10;
    c.System.MuteContactsNO = false;
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void defaultExport();
    void exportIsTheLineStream_data();
    void exportIsTheLineStream();
    void badValueLeavesTheFileAlone();
    void unwritablePathFails();

private:
    QTemporaryDir m_dir;
};

void TestExport::defaultExport()
{
    const QString path = m_dir.filePath(QStringLiteral("default.txt"));
    QVERIFY(CommandExport::ExportCommands(DeviceConfig(), path));

    const QByteArray bytes = ReadAll(path);
    QVERIFY(bytes.endsWith("\r\n"));
    QByteArrayList lines = bytes.split('\n');
    // The split leaves an empty piece after the last line feed; it is removed so that the size
    // counts commands alone.
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 345);
    int outputLines = 0;
    for (const QByteArray &line : lines) {
        QVERIFY2(line.startsWith('<') && line.endsWith("/>\r"), line.constData());
        if (line.startsWith("<Z") || line.startsWith("<G") || line.startsWith("<SY.Z"))
            ++outputLines;
    }
    QCOMPARE(outputLines, 310);
    QCOMPARE(lines.first(), "<Z1,L=Zone 1/>\r");
    QCOMPARE(lines.last(), "<SY.EM,L0/>\r");
}

void TestExport::exportIsTheLineStream_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::newRow("defaults") << Setup(+[](DeviceConfig &) {});
    QTest::newRow("busy") << Setup(&Busy);
}

void TestExport::exportIsTheLineStream()
{
    QFETCH(Setup, setup);
    DeviceConfig config;
    setup(config);

    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    QVERIFY(Transfers::SendAll(channel, config));
    // Joined, so that it does not matter how the bytes are divided among the writes.
    QByteArray onTheLine;
    for (const ScriptedPort::WriteRecord &write : port.Writes)
        onTheLine += write.Bytes;

    const QString path = m_dir.filePath(QStringLiteral("%1.txt").arg(QTest::currentDataTag()));
    QVERIFY(CommandExport::ExportCommands(config, path));
    const QByteArray file = ReadAll(path);
    QByteArray withoutEndings = file;
    withoutEndings.replace("\r\n", "");
    QCOMPARE(withoutEndings, onTheLine);
    // The comparison above ignores where the endings stand; this one wants one after each command,
    // the last included.
    QCOMPARE(file, port.Commands.join("\r\n") + "\r\n");
}

void TestExport::badValueLeavesTheFileAlone()
{
    const QString path = m_dir.filePath(QStringLiteral("kept.txt"));
    QVERIFY(CommandExport::ExportCommands(DeviceConfig(), path));
    const QByteArray before = ReadAll(path);

    DeviceConfig config;
    config.Eq[4].Mid = 15;
    const Result result = CommandExport::ExportCommands(config, path);
    QVERIFY(!result);
    QCOMPARE(result.Message, QStringLiteral("Zone 5 mid has the value 15, outside the list of EQ values."));
    QCOMPARE(ReadAll(path), before);

    const QString fresh = m_dir.filePath(QStringLiteral("never.txt"));
    QVERIFY(!CommandExport::ExportCommands(config, fresh));
    QVERIFY(!QFile::exists(fresh));

    // A failed recording must also clear what the caller's list held before.
    QByteArrayList lines{"stale"};
    QVERIFY(!CommandExport::RecordSendAll(config, lines));
    QVERIFY(lines.isEmpty());
}

void TestExport::unwritablePathFails()
{
    const Result result =
        CommandExport::ExportCommands(DeviceConfig(), m_dir.filePath(QStringLiteral("missing/dir/out.txt")));
    QVERIFY(!result);
    QVERIFY(result.Message.contains(QStringLiteral("out.txt")));
}

QVR_TEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
