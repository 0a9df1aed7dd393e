#include <QTemporaryDir>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "ReadBack.h"

#if __has_include("MixerSimulator.h") && defined(QVR1SIM_PATH)
#include "MixerSimulator.h"
#include "SerialCom.h"
#include "SimulatorLine.h"
#include "SimulatorProcess.h"
#define QVR1_HAVE_SIMULATOR 1
#endif

namespace {

// Differs from the defaults in every field the read-back asks for; the
// fields it never asks (stereo of zones 3-8, the limits and trigger of the
// groups) keep their defaults, so a read into a default configuration can be
// compared whole.
DeviceConfig Sample()
{
    DeviceConfig c;
    for (int o = 0; o < OutputCount; ++o) {
        OutputSettings &out = c.Outputs[o];
        out.Name = "Area " + QByteArray::number(o + 1);
        out.MicEnables = (0b1010 >> (o % 2)) & 0xF;
        out.MicPriorities = o % 3 == 0 ? 0b0001 : 0b0110;
        out.PriorityInput = (o + 3) % 9;
        out.LineEnables = 0xFF >> (o % 5);
        out.Source = (o + 5) % 8;
        out.Level = o == 4 ? 62 : 3 * o;
        if (IsZone(o)) {
            out.PageTrigger = (o + 1) % 3;
            out.MaxLevel = o == 2 ? 62 : o;
            out.MinLevel = o == 3 ? 62 : 40 + o;
            c.Eq[o] = {o, 14 - o, (o * 5) % 15};
        }
    }
    c.Outputs[0].Stereo = false;
    c.Outputs[2].Name = "";
    c.Outputs[5].Name = "Sixteen chars 16";
    c.Groups[0] = {0b10010011, true};
    c.Groups[1] = {0, true};
    c.Groups[2] = {0xFF, false};
    for (int i = 0; i < InputCount; ++i) {
        c.Inputs[i].Name = "Feed " + QByteArray::number(i + 1);
        c.Inputs[i].Gain = 24 - 3 * i;
    }
    SystemSettings &s = c.System;
    s.MicGates = 0b1101;
    s.MicPriorityAttenuation = 46;
    s.MicPriorityHold = 11;
    s.MicPriorityRelease = 6;
    s.PagingMicOffset = 9;
    s.AccessContactsInput = false;
    s.PMPriorityAttenuation = 17;
    s.PMPriorityHold = 0;
    s.PMPriorityRelease = 10;
    s.LinePriorityHold = 7;
    s.LinePriorityRelease = 3;
    s.PowerUpMode = 1;
    s.ZoneOffset = 13;
    s.MuteContactsNO = false;
    s.EMLevel = 69;
    s.EMSource = 12;
    return c;
}

} // namespace

class TestReadBackE2e : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void simulatorFits_data();
    void simulatorFits();
    void currentMixer();
    void earlyMixer();
    void silentMixer();

private:
    QTemporaryDir m_dir;
    QString m_sampleFile;
};

void TestReadBackE2e::init()
{
#ifndef QVR1_HAVE_SIMULATOR
    QSKIP("The mixer simulator is not part of this build.");
#endif
    QVERIFY(m_dir.isValid());
    m_sampleFile = m_dir.filePath(QStringLiteral("sample.qvx"));
    QVERIFY(SaveConfigFile(m_sampleFile, Sample()));
}

// The simulator's replies against the read-back, in virtual time: every
// kind of mixer it can stand for reads back whole.
void TestReadBackE2e::simulatorFits_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("report14");
    QTest::addColumn<int>("commands");

    QTest::newRow("current") << QByteArray("1.05") << false << 239;
    QTest::newRow("current, 104 as 14") << QByteArray("2.10") << true << 239;
    QTest::newRow("early") << QByteArray("1.04") << false << 216;
}

void TestReadBackE2e::simulatorFits()
{
#ifdef QVR1_HAVE_SIMULATOR
    QFETCH(QByteArray, version);
    QFETCH(bool, report14);
    QFETCH(int, commands);

    SimulatorOptions options;
    options.ReportOffset14 = report14;
    MixerSimulator mixer(options);
    mixer.SetVersion(version);
    mixer.SetConfig(Sample());
    VirtualClock clock;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);

    DeviceConfig target;
    target.System.PMPriorityAttenuation = 44;
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, target);
    QVERIFY2(result.Status.Ok, qPrintable(result.Status.Message));
    QVERIFY(result.VersionWarning.isEmpty());
    QCOMPARE(channel.ReceiveBuffer().size(), commands);

    DeviceConfig expected = Sample();
    expected.System.DeviceVersion = version;
    if (commands == ReadBack::EarlyDeviceCommands) {
        const DeviceConfig defaults;
        for (int o = 0; o < OutputCount; ++o)
            expected.Outputs[o].Name = defaults.Outputs[o].Name;
        for (int i = 0; i < InputCount; ++i)
            expected.Inputs[i].Name = defaults.Inputs[i].Name;
        expected.System.MicGates = defaults.System.MicGates;
        expected.System.PMPriorityAttenuation = 44;
        // The early mixer is handed the configuration's attenuation.
        QCOMPARE(mixer.Config().System.PMPriorityAttenuation, 44);
    }
    QCOMPARE(target.Outputs, expected.Outputs);
    QCOMPARE(target.Eq, expected.Eq);
    QCOMPARE(target.Groups, expected.Groups);
    QCOMPARE(target.Inputs, expected.Inputs);
    QCOMPARE(target.System, expected.System);
#endif
}

// Over the line: the mixer's configuration comes back whole, a label of nine
// characters with the blank that the label command gave it.
void TestReadBackE2e::currentMixer()
{
#ifdef QVR1_HAVE_SIMULATOR
    SimulatorProcess simulator({QStringLiteral("--load"), m_sampleFile});
    QVERIFY(!simulator.Device().isEmpty());
    SerialCom line;
    QVERIFY(line.OpenDevice(simulator.Device()));
    SteadyClock clock;
    CommandChannel channel(line, clock);

    const QByteArray nine = "Reception";
    channel.SendCommand("Z1,L=" + Commands::NameText(nine), ModeSend);
    const qsizetype before = channel.ReceiveBuffer().size();

    DeviceConfig target;
    QList<int> totals;
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, target, [&](int total) { totals << total; });
    QVERIFY2(result.Status.Ok, qPrintable(result.Status.Message));
    QVERIFY(result.VersionWarning.isEmpty());
    QCOMPARE(totals, QList<int>{ReadBack::CurrentDeviceCommands});
    QCOMPARE(channel.ReceiveBuffer().size() - before, ReadBack::CurrentDeviceCommands);

    DeviceConfig expected = Sample();
    expected.Outputs[0].Name = nine + ' ';
    expected.System.DeviceVersion = "1.05";
    QCOMPARE(target.Outputs, expected.Outputs);
    QCOMPARE(target.Eq, expected.Eq);
    QCOMPARE(target.Groups, expected.Groups);
    QCOMPARE(target.Inputs, expected.Inputs);
    QCOMPARE(target.System, expected.System);
#endif
}

// An early mixer is asked no labels and no gates, and is handed the
// configuration's paging attenuation, which its saved settings show.
void TestReadBackE2e::earlyMixer()
{
#ifdef QVR1_HAVE_SIMULATOR
    const QString saved = m_dir.filePath(QStringLiteral("early.qvx"));
    SimulatorProcess simulator(
        {QStringLiteral("--version"), QStringLiteral("1.04"), QStringLiteral("--load"), m_sampleFile,
         QStringLiteral("--save"), saved});
    QVERIFY(!simulator.Device().isEmpty());
    SerialCom line;
    QVERIFY(line.OpenDevice(simulator.Device()));
    SteadyClock clock;
    CommandChannel channel(line, clock);

    DeviceConfig target;
    target.Outputs[7].Name = "Kept zone";
    target.Inputs[3].Name = "Kept input";
    target.System.MicGates = 0b0110;
    target.System.PMPriorityAttenuation = 25;
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, target);
    QVERIFY2(result.Status.Ok, qPrintable(result.Status.Message));
    QCOMPARE(channel.ReceiveBuffer().size(), ReadBack::EarlyDeviceCommands);
    QCOMPARE(target.System.DeviceVersion, QByteArray("1.04"));

    const DeviceConfig defaults;
    for (int o = 0; o < OutputCount; ++o)
        QCOMPARE(target.Outputs[o].Name, o == 7 ? QByteArray("Kept zone") : defaults.Outputs[o].Name);
    QCOMPARE(target.Inputs[3].Name, QByteArray("Kept input"));
    QCOMPARE(target.System.MicGates, 0b0110);
    QCOMPARE(target.System.PMPriorityAttenuation, 25);
    QCOMPARE(target.System.PMPriorityHold, Sample().System.PMPriorityHold);
    QCOMPARE(target.Outputs[4].Level, 62);
    QCOMPARE(target.Groups, Sample().Groups);

    line.Close();
    simulator.Stop();
    DeviceConfig held;
    QVERIFY(OpenConfigFile(saved, held));
    QCOMPARE(held.System.PMPriorityAttenuation, 25);
#endif
}

// A mixer that has stopped answering, after a version was read earlier:
// the read-back stops at the emergency query and changes nothing.
void TestReadBackE2e::silentMixer()
{
#ifdef QVR1_HAVE_SIMULATOR
    SimulatorProcess simulator({QStringLiteral("--silent"), QStringLiteral("--load"), m_sampleFile});
    QVERIFY(!simulator.Device().isEmpty());
    SerialCom line;
    QVERIFY(line.OpenDevice(simulator.Device()));
    SteadyClock clock;
    CommandChannel channel(line, clock);

    DeviceConfig target;
    target.System.DeviceVersion = "1.05";
    const DeviceConfig before = target;
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, target);
    QVERIFY(!result.Status.Ok);
    QCOMPARE(result.VersionWarning, QStringLiteral("Cannot receive version.\nCheck connection"));
    QCOMPARE(result.Status.Message,
             QStringLiteral("Reading stopped at \"SY.EM,Q\": \"\" is not a number. The configuration is unchanged."));
    QCOMPARE(channel.ReceiveBuffer().size(), ReadBack::CurrentDeviceCommands - 4);
    QVERIFY(target == before);
#endif
}

QTEST_GUILESS_MAIN(TestReadBackE2e)
#include "tst_readback_e2e.moc"
