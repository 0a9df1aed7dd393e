#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "ConfigReport.h"
#include "DeviceConfig.h"
#include "MixerSamples.h"
#include "MixerSimulator.h"
#include "MixerState.h"
#include "Outcome.h"
#include "ReadBack.h"
#include "SimulatorLine.h"
#include "Transfers.h"

// The read-back against the simulated mixer's own replies, in virtual time:
// every kind of mixer it can stand for reads back whole. tst_line_readback
// reads from mixers that misbehave, tst_readback_e2e once over a real line.
class TestReadBackSim : public QObject
{
    Q_OBJECT

private slots:
    void simulatorFits_data();
    void simulatorFits();
    void notReadIsNotKnown_data();
    void notReadIsNotKnown();
    void nineCharacterNameIsHeld();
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

void TestReadBackSim::notReadIsNotKnown_data()
{
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<QStringList>("notRead");

    SimulatorOptions refusing;
    refusing.RefusePrefixes = {"SY,IQ", "Z1.M1,Q"};
    QTest::newRow("two queries refused") << refusing
                                         << QStringList{QStringLiteral("Zone 1 Mic input 1"),
                                                        QStringLiteral("Zone 1 Mic priority 1"),
                                                        QStringLiteral("Power up mode")};
    // Replies 40, 80, ... 200 lost, counted from the version query's: the
    // first query of zone 3, zone 5's second mic, zone 7's second line
    // (which also tells the priority input), and so on.
    SimulatorOptions dropping;
    dropping.DropEvery = 40;
    QTest::newRow("every 40th reply dropped") << dropping
                                              << QStringList{QStringLiteral("Zone 3 Name"),
                                                             QStringLiteral("Zone 5 Mic input 2"),
                                                             QStringLiteral("Zone 5 Mic priority 2"),
                                                             QStringLiteral("Zone 7 Line input 2"),
                                                             QStringLiteral("Zone 7 Priority input"),
                                                             QStringLiteral("Group 1 Line input 6"),
                                                             QStringLiteral("Group 1 Priority input"),
                                                             QStringLiteral("Group 4 Mic input 2"),
                                                             QStringLiteral("Group 4 Mic priority 2")};
}

// A read whose queries are refused or unanswered completes, but what those
// queries would have told is "not read": the mixer state counts it unknown,
// Send Changes sends it, and the words name it.
void TestReadBackSim::notReadIsNotKnown()
{
    QFETCH(SimulatorOptions, options);
    QFETCH(QStringList, notRead);

    MixerSimulator mixer(options);
    mixer.SetConfig(ReadBackSample());
    VirtualClock clock;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);
    DeviceConfig read;
    read.System.DeviceVersion = "1.05";
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, read);
    QVERIFY2(result.Status.Ok, qPrintable(result.Status.Message));

    QStringList names;
    for (const SettingRef &setting : result.NotRead)
        names << Commands::PartUnits(read, setting.Part).at(setting.Setting).Name;
    QCOMPARE(names, notRead);
    QVERIFY(
        Outcome::NotReadWords(result.NotRead)
            .startsWith(QStringLiteral("%1 settings could not be read: %2").arg(notRead.size()).arg(notRead.first())));

    MixerState known;
    known.ReadComplete(read, result.NotRead);
    QCOMPARE(known.NotKnown(), result.NotRead);
    // Even with the pages as the mixer truly holds them, nothing unread is
    // taken as equal.
    DeviceConfig pages = ReadBackSample();
    pages.System.DeviceVersion = read.System.DeviceVersion;
    QVERIFY(known.Summary(pages) != QStringLiteral("the QVR-1 holds what the pages show"));
    int changes = 0;
    for (const ConfigPart &part : MixerState::Parts())
        changes += int(known.ChangedSettings(pages, part).size());
    QCOMPARE(changes, notRead.size());
}

// A name of nine characters goes out with the blank the mixer expects and
// comes back with it: held, never a difference, in the mixer state and in a
// comparison through AsMixerHolds.
void TestReadBackSim::nineCharacterNameIsHeld()
{
    MixerSimulator mixer;
    VirtualClock clock;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);
    DeviceConfig pages;
    pages.Outputs[0].Name = "Reception";
    pages.Inputs[2].Name = "Bar Music";
    TransferReport report;
    QVERIFY(Transfers::SendAll(channel, pages, ModeSend, &report));
    QCOMPARE(mixer.Config().Outputs[0].Name, QByteArray("Reception "));

    DeviceConfig read;
    read.System.DeviceVersion = "1.05";
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, read);
    QVERIFY2(result.Status.Ok, qPrintable(result.Status.Message));
    QCOMPARE(read.Outputs[0].Name, QByteArray("Reception "));
    MixerState known;
    known.ReadComplete(read, result.NotRead);
    pages.System.DeviceVersion = read.System.DeviceVersion;
    QCOMPARE(known.Summary(pages), QStringLiteral("the QVR-1 holds what the pages show"));
    QCOMPARE(ConfigReport::MixerDiffLines(Commands::AsMixerHolds(pages, read), read), QStringList());
    // Without it the blank would be taken for a difference.
    QCOMPARE(ConfigReport::MixerDiffLines(pages, read).size(), 2);
}

QVR_TEST_GUILESS_MAIN(TestReadBackSim)
#include "tst_readback_sim.moc"
