#include <functional>
#include <initializer_list>

#include <QTemporaryDir>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "MixerSamples.h"
#include "ReadBack.h"

#if __has_include("MixerSimulator.h") && defined(QVR1SIM_PATH)
#include "SerialCom.h"
#include "SimulatorProcess.h"
#define QVR1_HAVE_SIMULATOR 1
#endif

// The read-back over a real line, in real time: the serial port against
// qvr1sim on a pseudo-terminal, every reply read within its 100 ms. The
// whole read-back (239 queries, about 50 s), the kinds of mixer and their
// faults are read in virtual time (tst_readback, tst_readback_sim); here
// one of each kind of part is read, which asks every layout of reply.
class TestReadBackE2e : public QObject
{
    Q_OBJECT

private slots:
    void onePartOfEachKind_data();
    void onePartOfEachKind();
};

void TestReadBackE2e::onePartOfEachKind_data()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QStringList>("simulator");
    QTest::newRow("described line") << false << QStringList{};
    // The mixer's replies at 9600 baud, each read ending with its frame.
    QTest::newRow("fast line at the line's speed")
        << true << QStringList{QStringLiteral("--baud"), QStringLiteral("--delay"), QStringLiteral("5")};
}

// The mixer's settings come back whole, a label of nine characters with
// the blank that the label command gave it.
void TestReadBackE2e::onePartOfEachKind()
{
#ifndef QVR1_HAVE_SIMULATOR
    QSKIP("The mixer simulator is not part of this build.");
#else
    QFETCH(bool, fast);
    QFETCH(QStringList, simulator);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sampleFile = dir.filePath(QStringLiteral("sample.qvx"));
    QVERIFY(SaveConfigFile(sampleFile, ReadBackSample()));
    SimulatorProcess mixer(QStringList{QStringLiteral("--load"), sampleFile} + simulator);
    QVERIFY(!mixer.Device().isEmpty());
    SerialCom line;
    QVERIFY(line.OpenDevice(mixer.Device()));
    SteadyClock clock;
    CommandChannel channel(line, clock);
    channel.SetFastLine(fast);

    const QByteArray nine = "Reception";
    channel.SendCommand("Z1,L=" + Commands::NameText(nine), ModeSend);
    const qsizetype before = channel.ReceiveBuffer().size();

    // Zone 1 (label, levels, source, mics, lines, stereo, EQ, limits,
    // trigger), group 1 (members), input 1 (label, gain), the system.
    DeviceConfig target;
    QVERIFY(ReadBack::QueryVersion(channel, target));
    QCOMPARE(target.System.DeviceVersion, QByteArray("1.05"));
    for (const auto &read : std::initializer_list<std::function<Result()>>{
             [&] { return ReadBack::ReadOutputSettings(channel, target, 1); },
             [&] { return ReadBack::ReadOutputSettings(channel, target, 9); },
             [&] { return ReadBack::ReadInputSettings(channel, target, 1); },
             [&] { return ReadBack::ReadSystemSettings(channel, target); }}) {
        const Result result = read();
        QVERIFY2(result, qPrintable(result.Message));
    }
    QCOMPARE(channel.ReceiveBuffer().size() - before, 1 + 19 + 16 + 2 + 12);
    // Each read brought its own frame whole and nothing after it.
    for (const QByteArray &reply : channel.ReceiveBuffer().mid(before)) {
        QVERIFY2(reply.startsWith('<') && reply.endsWith("/>") && reply.count("/>") == 1, reply.constData());
    }

    DeviceConfig expected = ReadBackSample();
    expected.Outputs[0].Name = nine + ' ';
    expected.System.DeviceVersion = "1.05";
    QCOMPARE(target.Outputs[0], expected.Outputs[0]);
    QCOMPARE(target.Eq[0], expected.Eq[0]);
    QCOMPARE(target.Outputs[8], expected.Outputs[8]);
    QCOMPARE(target.Groups[0], expected.Groups[0]);
    QCOMPARE(target.Inputs[0], expected.Inputs[0]);
    QCOMPARE(target.System, expected.System);
#endif
}

QVR_TEST_GUILESS_MAIN(TestReadBackE2e)
#include "tst_readback_e2e.moc"
