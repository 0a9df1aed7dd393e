#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "MixerSamples.h"
#include "MixerSimulator.h"
#include "ReadBack.h"
#include "SimulatorLine.h"

// The read-back against the simulated mixer's own replies, in virtual time:
// every kind of mixer it can stand for reads back whole, and one that has
// stopped answering changes nothing. tst_readback_e2e reads once over a
// real line.
class TestReadBackSim : public QObject
{
    Q_OBJECT

private slots:
    void simulatorFits_data();
    void simulatorFits();
    void silentMixer();
};

void TestReadBackSim::simulatorFits_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("report14");
    QTest::addColumn<bool>("sendAttenuation");
    QTest::addColumn<int>("commands");

    QTest::newRow("current") << QByteArray("1.05") << false << true << 239;
    QTest::newRow("current, 104 as 14") << QByteArray("2.10") << true << true << 239;
    QTest::newRow("early") << QByteArray("1.04") << false << true << 216;
    QTest::newRow("early, read only") << QByteArray("1.04") << false << false << 215;
}

void TestReadBackSim::simulatorFits()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, report14);
    QFETCH(bool, sendAttenuation);
    QFETCH(int, commands);

    SimulatorOptions options;
    options.ReportOffset14 = report14;
    MixerSimulator mixer(options);
    mixer.SetVersion(version);
    mixer.SetConfig(ReadBackSample());
    VirtualClock clock;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);

    // What an early mixer cannot report must stay as the configuration had it.
    DeviceConfig target;
    target.Outputs[7].Name = "Kept zone";
    target.Inputs[3].Name = "Kept input";
    target.System.MicGates = 0b0110;
    target.System.PMPriorityAttenuation = 44;
    const DeviceConfig before = target;
    ReadBack::ReadOptions read;
    read.SendEarlyPMAttenuation = sendAttenuation;
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, target, {}, read);
    QVERIFY2(result.Status.Ok, qPrintable(result.Status.Message));
    QVERIFY(result.VersionWarning.isEmpty());
    QCOMPARE(channel.ReceiveBuffer().size(), commands);
    QCOMPARE(ReadBack::ExpectedCommandCount(version, read), commands);

    DeviceConfig expected = ReadBackSample();
    expected.System.DeviceVersion = version;
    if (version == "1.04") {
        for (int o = 0; o < OutputCount; ++o)
            expected.Outputs[o].Name = before.Outputs[o].Name;
        for (int i = 0; i < InputCount; ++i)
            expected.Inputs[i].Name = before.Inputs[i].Name;
        expected.System.MicGates = before.System.MicGates;
        expected.System.PMPriorityAttenuation = before.System.PMPriorityAttenuation;
        // Handed the configuration's attenuation, or left with its own.
        QCOMPARE(mixer.Config().System.PMPriorityAttenuation,
                 sendAttenuation ? 44 : ReadBackSample().System.PMPriorityAttenuation);
    }
    QCOMPARE(target.Outputs, expected.Outputs);
    QCOMPARE(target.Eq, expected.Eq);
    QCOMPARE(target.Groups, expected.Groups);
    QCOMPARE(target.Inputs, expected.Inputs);
    QCOMPARE(target.System, expected.System);
}

// A mixer that has stopped answering, after a version was read earlier:
// the read-back stops at the emergency query and changes nothing.
void TestReadBackSim::silentMixer()
{
    SimulatorOptions options;
    options.Silent = true;
    MixerSimulator mixer(options);
    mixer.SetConfig(ReadBackSample());
    VirtualClock clock;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);

    DeviceConfig target;
    target.System.DeviceVersion = "1.05";
    const DeviceConfig before = target;
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, target);
    QVERIFY(!result.Status.Ok);
    QCOMPARE(result.VersionWarning, QStringLiteral("Cannot receive version.\nCheck connection"));
    QCOMPARE(result.Status.Message,
             QStringLiteral("Reading stopped at \"SY.EM,Q\": the QVR-1 gave no answer. The configuration is unchanged."));
    QCOMPARE(channel.ReceiveBuffer().size(), ReadBack::CurrentDeviceCommands - 4);
    QCOMPARE(mixer.FramesReceived(), ReadBack::CurrentDeviceCommands - 4);
    QVERIFY(target == before);
}

QTEST_GUILESS_MAIN(TestReadBackSim)
#include "tst_readback_sim.moc"
