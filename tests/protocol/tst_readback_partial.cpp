#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "DeviceConfig.h"
#include "MixerSamples.h"
#include "MixerSimulator.h"
#include "MixerState.h"
#include "ReadBack.h"
#include "SimulatedChannel.h"

// Reading part of the mixer against the simulator in virtual time: which
// queries a part or a setting costs, that a whole read-back is the parts'
// reads one after another, that only what was read changes, and what the
// mixer state learns from it.

namespace {

// The simulated mixer holding the sample, on a line in virtual time.
struct Line : SimulatedChannel
{
    explicit Line(const QByteArray &version = MixerSimulator::DefaultVersion)
        : SimulatedChannel(ReadBackSample(), version)
    {
    }
};

SettingRef Setting(const ConfigPart &part, const QString &name)
{
    return {part, Commands::SettingIndex(part, name)};
}

// A configuration that differs from ReadBackSample() in every setting the
// tests look at, so a setting copied from the mixer shows.
DeviceConfig Elsewhere()
{
    DeviceConfig config;
    for (OutputSettings &out : config.Outputs) {
        out.Name = "Elsewhere";
        out.Level = 1;
        out.PriorityInput = 2;
    }
    for (InputSettings &in : config.Inputs)
        in.Gain = 1;
    config.System.MicGates = 0b1111;
    config.System.PMPriorityAttenuation = 3;
    config.System.DeviceVersion = MixerSimulator::DefaultVersion;
    return config;
}

} // namespace

Q_DECLARE_METATYPE(ReadBack::ReadScope)

class TestReadBackPartial : public QObject
{
    Q_OBJECT

private slots:
    void asksOnlyWhatItNeeds_data();
    void asksOnlyWhatItNeeds();
    void wholeReadIsThePartsReads();
    void stateLearnsOnlyWhatWasRead_data();
    void stateLearnsOnlyWhatWasRead();
    void stopChangesNothing();
};

void TestReadBackPartial::asksOnlyWhatItNeeds_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<ReadBack::ReadScope>("scope");
    // The first bodies sent; `commands` counts them all.
    QTest::addColumn<QByteArrayList>("bodies");
    QTest::addColumn<int>("commands");

    const ConfigPart zone1 = ConfigPart::Output(0);
    const ConfigPart zone3 = ConfigPart::Output(2);
    const ConfigPart system = ConfigPart::System();
    const QByteArray current = MixerSimulator::DefaultVersion;
    QTest::newRow("one level") << current << ReadBack::ReadScope{{}, {Setting(zone3, "Level")}}
                               << QByteArrayList{"SY,VQ", "Z3.MU,LQ"} << 2;
    QTest::newRow("zone 3") << current << ReadBack::ReadScope{{zone3}, {}}
                            << QByteArrayList{"SY,VQ", "Z3,LQ", "Z3.MU,LQ", "Z3.MU,SQ", "Z3.M1,Q"} << 19;
    // Zone 1 also reports whether it is stereo.
    QTest::newRow("zone 1") << current << ReadBack::ReadScope{{zone1}, {}} << QByteArrayList{"SY,VQ", "Z1,LQ"} << 20;
    // One query reports treble, mid and bass: asked once for two of them.
    QTest::newRow("treble and bass") << current
                                     << ReadBack::ReadScope{{}, {Setting(zone3, "Treble"), Setting(zone3, "Bass")}}
                                     << QByteArrayList{"SY,VQ", "Z3.MU,EQ"} << 2;
    // The priority input is the one line that reports "on": every line.
    QTest::newRow("priority input") << current << ReadBack::ReadScope{{}, {Setting(zone1, "Priority input")}}
                                    << QByteArrayList{"SY,VQ",   "Z1.L1,Q", "Z1.L2,Q", "Z1.L3,Q", "Z1.L4,Q",
                                                      "Z1.L5,Q", "Z1.L6,Q", "Z1.L7,Q", "Z1.L8,Q"}
                                    << 9;
    QTest::newRow("a group's enable") << current << ReadBack::ReadScope{{}, {Setting(ConfigPart::Output(9), "Enabled")}}
                                      << QByteArrayList{"SY,VQ", "G2,Q"} << 2;
    QTest::newRow("an input and a mic gate")
        << current << ReadBack::ReadScope{{ConfigPart::Input(4)}, {Setting(system, "Mic gate 2")}}
        << QByteArrayList{"SY,VQ", "L5,LQ", "L5,GQ", "SY.M2,NQ"} << 4;
    QTest::newRow("the system") << current << ReadBack::ReadScope{{system}, {}}
                                << QByteArrayList{"SY,VQ", "SY,IQ", "RM,ZQ"} << 13;
    // An early mixer cannot report a name: only the version goes.
    QTest::newRow("an early mixer's name")
        << QByteArray("1.04") << ReadBack::ReadScope{{}, {Setting(zone3, "Name")}} << QByteArrayList{"SY,VQ"} << 1;
    // It is handed the configuration's attenuation only when that is read.
    QTest::newRow("an early mixer's paging hold")
        << QByteArray("1.04") << ReadBack::ReadScope{{}, {Setting(system, "Paging mic hold")}}
        << QByteArrayList{"SY,VQ", "PM,AQ"} << 2;
    QTest::newRow("an early mixer's system")
        << QByteArray("1.04") << ReadBack::ReadScope{{system}, {}}
        << QByteArrayList{"SY,VQ", "SY,IQ", "RM,ZQ", "PM,ZQ", "PM,IQ", "PM,AQ", "PM,A3"} << 10;
}

// A partial read sends the version query and the queries its settings need,
// no more; the target changes in exactly the settings read, to what the
// mixer holds.
void TestReadBackPartial::asksOnlyWhatItNeeds()
{
    QFETCH(QByteArray, version);
    QFETCH(ReadBack::ReadScope, scope);
    QFETCH(QByteArrayList, bodies);
    QFETCH(int, commands);

    Line line(version);
    DeviceConfig target = Elsewhere();
    const DeviceConfig before = target;
    int total = 0;
    const ReadBack::ReadAllResult result =
        ReadBack::ReadPartial(line.channel, target, scope, [&total](int n) { total = n; });
    QVERIFY2(result.Status, qPrintable(result.Status.Message));
    const QByteArrayList sent = line.BodiesSince(0);
    QCOMPARE(sent.mid(0, bodies.size()), bodies);
    QCOMPARE(sent.size(), commands);
    QCOMPARE(total, commands);
    QCOMPARE(ReadBack::ExpectedCommandCount(version, scope), commands);
    QCOMPARE(result.Report.Commands(), commands);
    QCOMPARE(result.NotRead, QList<SettingRef>());
    // A mixer that answers in time costs the exchanges and nothing more.
    qint64 budgetMs = 0;
    for (const QByteArray &framed : line.channel.SentCommands())
        budgetMs += CommandChannel::ExchangeBudgetMs(framed);
    QCOMPARE(line.clock.NowMs(), budgetMs);

    // Every setting wanted and reported was read; nothing else.
    const DeviceConfig mixer = line.mixer.Config();
    for (const ConfigPart &part : MixerState::Parts()) {
        const QList<Commands::CommandUnit> now = Commands::PartUnits(target, part);
        const QList<Commands::CommandUnit> held = Commands::PartUnits(mixer, part);
        const QList<Commands::CommandUnit> was = Commands::PartUnits(before, part);
        for (int n = 0; n < int(now.size()); ++n) {
            const SettingRef ref{part, n};
            const bool reported = version == MixerSimulator::DefaultVersion || held.at(n).EarlyMixerReports;
            QCOMPARE(result.Read.contains(ref), scope.Wants(ref) && reported);
            QCOMPARE(now.at(n).Bodies, (result.Read.contains(ref) ? held : was).at(n).Bodies);
        }
    }
    QCOMPARE(target.System.DeviceVersion, version);
}

// The whole read-back asks what the part reads ask, part after part.
void TestReadBackPartial::wholeReadIsThePartsReads()
{
    Line line;
    DeviceConfig whole;
    QVERIFY(ReadBack::ReadAll(line.channel, whole).Status);
    const QByteArrayList all = line.BodiesSince(0);

    QByteArrayList parts{ReadBack::VersionQuery};
    DeviceConfig pieced;
    for (const ConfigPart &part : MixerState::Parts()) {
        const qsizetype from = line.channel.SentCommands().size();
        const ReadBack::ReadAllResult result = ReadBack::ReadPartial(line.channel, pieced, {{part}, {}});
        QVERIFY2(result.Status, qPrintable(result.Status.Message));
        const QByteArrayList sent = line.BodiesSince(from);
        QCOMPARE(sent.first(), QByteArray(ReadBack::VersionQuery));
        parts << sent.mid(1);
    }
    QCOMPARE(parts, all);
    QCOMPARE(all.size(), ReadBack::CurrentDeviceCommands);
    QCOMPARE(pieced, whole);
}

void TestReadBackPartial::stateLearnsOnlyWhatWasRead_data()
{
    // What is known before the read of zone 3's level and name, how the
    // mixer answers it, and what is then known of zone 3 and of zone 4.
    QTest::addColumn<QString>("before"); // "nothing", "all", "all of 1.06"
    QTest::addColumn<QByteArrayList>("refuse");
    QTest::addColumn<QStringList>("zone3NotKnown"); // settings of zone 3, or "all but" those after "-"
    QTest::addColumn<bool>("zone4Known");
    QTest::addColumn<bool>("padded"); // every reply padded with blanks to 80 bytes

    QTest::newRow("nothing known") << "nothing" << QByteArrayList{} << QStringList{"-", "Name", "Level"} << false
                                   << false;
    QTest::newRow("all known") << "all" << QByteArrayList{} << QStringList{} << true << false;
    QTest::newRow("level refused") << "all" << QByteArrayList{"Z3.MU,L"} << QStringList{"Level"} << true << false;
    // Another mixer answers: what was known came from another, forgotten.
    QTest::newRow("another version answers")
        << "all of 1.06" << QByteArrayList{} << QStringList{"-", "Name", "Level"} << false << false;
    // The version stands in the first bytes of its reply and is read; the
    // level padded is no number of its list, the name padded no name.
    QTest::newRow("replies padded") << "all" << QByteArrayList{} << QStringList{"Name", "Level"} << true << true;
}

void TestReadBackPartial::stateLearnsOnlyWhatWasRead()
{
    QFETCH(QString, before);
    QFETCH(QByteArrayList, refuse);
    QFETCH(QStringList, zone3NotKnown);
    QFETCH(bool, zone4Known);
    QFETCH(bool, padded);

    const ConfigPart zone3 = ConfigPart::Output(2);
    MixerState known;
    DeviceConfig assumed = Elsewhere();
    if (before != QLatin1String("nothing")) {
        if (before.endsWith(QLatin1String("1.06")))
            assumed.System.DeviceVersion = "1.06";
        known.Assume(assumed);
    }
    Line line;
    line.mixer.Options().RefusePrefixes = refuse;
    line.mixer.Options().LongReplies = padded;
    DeviceConfig read = Elsewhere();
    const ReadBack::ReadScope scope{{}, {Setting(zone3, "Level"), Setting(zone3, "Name")}};
    const ReadBack::ReadAllResult result = ReadBack::ReadPartial(line.channel, read, scope);
    QVERIFY2(result.Status, qPrintable(result.Status.Message));
    QCOMPARE(result.Report.Commands(), 3);
    known.ReadPartial(read, result.Read, result.NotRead);

    QStringList expected;
    const QList<Commands::CommandUnit> units = Commands::PartUnits(read, zone3);
    if (zone3NotKnown.value(0) == QLatin1String("-")) {
        for (const Commands::CommandUnit &unit : units) {
            const QString name = unit.Name.mid(QStringLiteral("Zone 3 ").size());
            if (!zone3NotKnown.contains(name))
                expected << name;
        }
    } else {
        expected = zone3NotKnown;
    }
    QStringList notKnown;
    for (const SettingRef &setting : known.NotKnown()) {
        if (setting.Part == zone3)
            notKnown << Commands::SettingName(zone3, setting.Setting);
    }
    QCOMPARE(notKnown, expected);
    QCOMPARE(known.IsKnown(ConfigPart::Output(3)), zone4Known);
    QCOMPARE(known.Held().System.DeviceVersion, QByteArray(MixerSimulator::DefaultVersion));
    // What was read is held as the mixer has it.
    if (!zone3NotKnown.contains(QStringLiteral("Level")))
        QCOMPARE(known.Held().Outputs[2].Level, ReadBackSample().Outputs[2].Level);
    // What was known and not read stays as it was.
    if (before == QLatin1String("all"))
        QCOMPARE(known.Held().Eq[2], assumed.Eq[2]);
}

// A partial read that stops, as the whole one, changes nothing but the
// version.
void TestReadBackPartial::stopChangesNothing()
{
    Line line;
    line.mixer.Options().RefusePrefixes = {"SY.EM,Q"};
    DeviceConfig target = Elsewhere();
    const DeviceConfig before = target;
    const ReadBack::ReadAllResult result = ReadBack::ReadPartial(
        line.channel, target,
        {{}, {Setting(ConfigPart::Output(2), "Level"), Setting(ConfigPart::System(), "Mute level")}});
    QVERIFY(!result.Status);
    QCOMPARE(result.Status.Message, QStringLiteral("Reading stopped at \"SY.EM,Q\": the QVR-1 refused the query. "
                                                   "The configuration is unchanged."));
    QCOMPARE(result.Report.Commands(), 3);
    QCOMPARE(target, before);
}

QVR_TEST_GUILESS_MAIN(TestReadBackPartial)
#include "tst_readback_partial.moc"
