#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "DeviceConfig.h"
#include "MixerSimulator.h"
#include "ProgramLine.h"
#include "ReadBack.h"
#include "SilentPort.h"
#include "SimulatedLine.h"
#include "SimulatorLine.h"
#include "Transfers.h"

// Replies that come after the read of their command has ended, so each
// lands at the start of the next command's read, through the line worker
// in virtual time. A short command's read ends 200 ms after it was sent
// (the 100 ms wait and the 100 ms read) and the next one's 200 ms later, so
// the simulator answers 300 ms late, between the two.
class TestLineLate : public QObject
{
    Q_OBJECT

private slots:
    void versionComesWithTheNextQuery();
    void sendGoesOnWithRepliesShifted();
    void readBackStopsWithConfigUnchanged_data();
    void readBackStopsWithConfigUnchanged();
};

namespace {

constexpr int LateMs = 300;

DeviceConfig Edited()
{
    DeviceConfig config;
    config.Inputs[0].Name = "Foyer";
    config.Inputs[0].Gain = 3;
    config.Outputs[4].Level = 9;
    return config;
}

SimulatorOptions Late()
{
    SimulatorOptions options;
    options.ReplyDelayMs = LateMs;
    return options;
}

} // namespace

void TestLineLate::versionComesWithTheNextQuery()
{
    SimulatedLine sim(Late());
    ProgramLine line(sim.TakeWorker());

    DeviceConfig config;
    const Result first = line.Run([&](CommandChannel &c) { return ReadBack::QueryVersion(c, config); });
    QCOMPARE(first.Message, ReadBack::VersionError());
    QCOMPARE(config.System.DeviceVersion, QByteArray());
    const Result second = line.Run([&](CommandChannel &c) { return ReadBack::QueryVersion(c, config); });
    QVERIFY2(second.Ok, qPrintable(second.Message));
    QCOMPARE(config.System.DeviceVersion, QByteArray("1.05"));
    const QByteArrayList replies = line.ReceiveBuffer();
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies.at(0), QByteArray());
    QCOMPARE(replies.at(1), QByteArray("<sy,vq=sw:1.05/>"));
}

// Nothing looks at the replies of a send: it ends as it would on time, and
// each entry holds the answer to the command before it.
void TestLineLate::sendGoesOnWithRepliesShifted()
{
    SimulatedLine sim(Late());
    ProgramLine line(sim.TakeWorker());

    const DeviceConfig config = Edited();
    const Result sent = line.Run([&](CommandChannel &c) { return Transfers::SendInput(c, config, 0); });
    QVERIFY2(sent.Ok, qPrintable(sent.Message));

    VirtualClock clock;
    SilentPort nowhere(clock);
    CommandChannel recorder(nowhere, clock);
    QVERIFY(Commands::SendInputCommands(recorder, config, 0, ModeRecord).Ok);
    const QByteArrayList commands = recorder.RecordedCommands();
    QCOMPARE(commands.size(), 2);
    // The mixer acknowledges a write with its body in lower case.
    QCOMPARE(line.ReceiveBuffer(), (QByteArrayList{QByteArray(), commands.at(0).toLower()}));
}

void TestLineLate::readBackStopsWithConfigUnchanged_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("stoppedAt");
    // Right after start no version is known, and the first gate stops it.
    QTest::newRow("first read-back") << QByteArray() << "\"SY,VQ\"";
    // With a version from before, every query is parsed from the reply of
    // the one before it, up to the emergency query, whose level comes from
    // the line priority reply and is no number.
    QTest::newRow("version known") << QByteArray("1.05") << "\"SY.EM,Q\"";
    QTest::newRow("early mixer known") << QByteArray("1.04") << "\"SY.EM,Q\"";
}

void TestLineLate::readBackStopsWithConfigUnchanged()
{
    QFETCH(QByteArray, version);
    QFETCH(QString, stoppedAt);

    DeviceConfig config = Edited();
    config.System.DeviceVersion = version;
    const DeviceConfig before = config;
    VirtualClock clock;
    MixerSimulator mixer(Late());
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);
    const ReadBack::ReadAllResult outcome = ReadBack::ReadAll(channel, config);

    QVERIFY(!outcome.Status.Ok);
    QVERIFY(!outcome.Cancelled);
    QCOMPARE(outcome.VersionWarning, ReadBack::VersionError());
    QVERIFY2(outcome.Status.Message.contains(stoppedAt), qPrintable(outcome.Status.Message));
    QVERIFY2(outcome.Status.Message.contains(QStringLiteral("unchanged")), qPrintable(outcome.Status.Message));
    QCOMPARE(config, before);
}

QTEST_GUILESS_MAIN(TestLineLate)
#include "tst_line_late.moc"
