#include <functional>

#include <QRandomGenerator>
#include <QTest>

#include "ArbitraryConfig.h"
#include "Clock.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "DeviceConfig.h"
#include "MixerSamples.h"
#include "MixerSimulator.h"
#include "MixerState.h"
#include "ReadBack.h"
#include "SimulatedChannel.h"
#include "TransferReport.h"
#include "Transfers.h"

// Send Changes against the simulated mixer in virtual time: which commands
// an edit sends after a read-back, what the known state becomes after each
// way a send can end, and that the changes from any configuration to any
// other leave the mixer holding the second.

namespace {

using Edit = std::function<void(DeviceConfig &)>;

// The simulated mixer on a line in virtual time, holding `holding`.
struct Line : SimulatedChannel
{
    using SimulatedChannel::SimulatedChannel;

    // A complete read-back, as the window makes one, into what is known.
    void Read(MixerState &known)
    {
        DeviceConfig read;
        const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, read);
        QVERIFY2(result.Status, qPrintable(result.Status.Message));
        known.ReadComplete(read, result.NotRead);
    }
};

qint64 ExchangesMs(const QByteArrayList &bodies)
{
    qint64 ms = 0;
    for (const QByteArray &body : bodies)
        ms += CommandChannel::ExchangeBudgetMs(CommandChannel::Frame(body));
    return ms;
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestSendChanges : public QObject
{
    Q_OBJECT

private slots:
    void oneEditSendsItsUnit_data();
    void oneEditSendsItsUnit();
    void unknownPartsGoWhole();
    void answeredSendMakesEverythingKnown();
    void earlyMixerGetsWhatItCannotReport();
    void valueOutsideItsListRefusesItsPart();
    void stateAfterSendEnds_data();
    void stateAfterSendEnds();
    void stateAfterOneSettingAlone_data();
    void stateAfterOneSettingAlone();
    void changesBetweenArbitraryPairs();
};

void TestSendChanges::oneEditSendsItsUnit_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArrayList>("bodies");
    QTest::addColumn<int>("pauses");

    // ReadBackSample holds zone 3's level at 6, its source at input 6, zone
    // 1's priority input at line 3 and zone 7's at None.
    QTest::newRow("nothing edited") << Edit([](DeviceConfig &) {}) << QByteArrayList{} << 0;
    QTest::newRow("zone name") << Edit([](DeviceConfig &c) { c.Outputs[2].Name = "Bar"; }) << QByteArrayList{"Z3,L=Bar"}
                               << 0;
    QTest::newRow("zone source") << Edit([](DeviceConfig &c) { c.Outputs[2].Source = 0; }) << QByteArrayList{"Z3.MU,S1"}
                                 << 0;
    QTest::newRow("zone max level") << Edit([](DeviceConfig &c) { c.Outputs[2].MaxLevel = 4; })
                                    << QByteArrayList{"Z3.MU,MX4"} << 0;
    QTest::newRow("zone min level") << Edit([](DeviceConfig &c) { c.Outputs[2].MinLevel = MutedLevel; })
                                    << QByteArrayList{"Z3.MU,MN62"} << 0;
    QTest::newRow("zone level") << Edit([](DeviceConfig &c) { c.Outputs[2].Level = 20; }) << QByteArrayList{"Z3.MU,L20"}
                                << 0;
    QTest::newRow("mic enable") << Edit([](DeviceConfig &c) { c.Outputs[4].MicEnables ^= 0b0100; })
                                << QByteArrayList{"Z5.M3,E"} << 0;
    QTest::newRow("mic priority") << Edit([](DeviceConfig &c) { c.Outputs[4].MicPriorities ^= 0b1000; })
                                  << QByteArrayList{"Z5.M4,TV"} << 0;
    QTest::newRow("line enable") << Edit([](DeviceConfig &c) { c.Outputs[6].LineEnables ^= 0x80; })
                                 << QByteArrayList{"Z7.L8,E"} << 0;
    QTest::newRow("priority input to None")
        << Edit([](DeviceConfig &c) { c.Outputs[0].PriorityInput = 0; }) << QByteArrayList{"Z1.L1,TV", "Z1.L1,TO"} << 0;
    QTest::newRow("priority input from None")
        << Edit([](DeviceConfig &c) { c.Outputs[6].PriorityInput = 4; }) << QByteArrayList{"Z7.L4,TV"} << 0;
    QTest::newRow("treble") << Edit([](DeviceConfig &c) { c.Eq[3].Treble = 0; }) << QByteArrayList{"Z4.MU,T+14"} << 0;
    QTest::newRow("mid") << Edit([](DeviceConfig &c) { c.Eq[3].Mid = 7; }) << QByteArrayList{"Z4.MU,M0"} << 0;
    QTest::newRow("bass") << Edit([](DeviceConfig &c) { c.Eq[3].Bass = 14; }) << QByteArrayList{"Z4.MU,B-14"} << 0;
    QTest::newRow("page trigger") << Edit([](DeviceConfig &c) { c.Outputs[3].PageTrigger = 2; })
                                  << QByteArrayList{"Z4.PM,TA"} << 0;
    QTest::newRow("stereo") << Edit([](DeviceConfig &c) { c.Outputs[0].Stereo = true; }) << QByteArrayList{"SY.Z1,S"}
                            << 0;
    QTest::newRow("stereo of zone 6, which no command carries")
        << Edit([](DeviceConfig &c) { c.Outputs[5].Stereo = true; }) << QByteArrayList{} << 0;
    QTest::newRow("group members") << Edit([](DeviceConfig &c) { c.Groups[0].Members = 0b101; })
                                   << QByteArrayList{"G1,ZR12345678", "G1,ZA13"} << 0;
    QTest::newRow("group members to none")
        << Edit([](DeviceConfig &c) { c.Groups[2].Members = 0; }) << QByteArrayList{"G3,ZR12345678"} << 0;
    QTest::newRow("group enabled") << Edit([](DeviceConfig &c) { c.Groups[1].Enabled = false; })
                                   << QByteArrayList{"G2,D"} << 0;
    QTest::newRow("group level") << Edit([](DeviceConfig &c) { c.Outputs[9].Level = 0; }) << QByteArrayList{"G2.MU,L0"}
                                 << 0;
    QTest::newRow("input name") << Edit([](DeviceConfig &c) { c.Inputs[4].Name = "Jukebox"; })
                                << QByteArrayList{"L5,L=Jukebox"} << 0;
    QTest::newRow("input gain") << Edit([](DeviceConfig &c) { c.Inputs[4].Gain = 0; }) << QByteArrayList{"L5,G+12"}
                                << 0;
    // The system settings come last in Send All and have no pause after them;
    // nor has the last zone, group or input sent, since nothing follows it.
    QTest::newRow("power up mode") << Edit([](DeviceConfig &c) { c.System.PowerUpMode = 2; }) << QByteArrayList{"SY,IP"}
                                   << 0;
    QTest::newRow("mic gate") << Edit([](DeviceConfig &c) { c.System.MicGates ^= 0b0010; })
                              << QByteArrayList{"SY.M2,NE"} << 0;
    QTest::newRow("emergency source") << Edit([](DeviceConfig &c) { c.System.EMSource = 3; })
                                      << QByteArrayList{"SY.EM,SL3"} << 0;
    QTest::newRow("two parts, in Send All's order") << Edit([](DeviceConfig &c) {
        c.System.EMLevel = 20;
        c.Inputs[0].Gain = 0;
        c.Outputs[7].Level = 1;
        c.Outputs[7].Name = "Patio";
    }) << QByteArrayList{"Z8,L=Patio", "Z8.MU,L1", "L1,G+12", "SY.EM,L20"}
                                                    << 2;
    // As Send All Outputs: no pause between two zones, none after the last.
    QTest::newRow("two zones: no pause between, none after") << Edit([](DeviceConfig &c) {
        c.Outputs[2].Level = 20;
        c.Outputs[4].Level = 30;
    }) << QByteArrayList{"Z3.MU,L20", "Z5.MU,L30"} << 0;
    QTest::newRow("a zone and a group: no pause between") << Edit([](DeviceConfig &c) {
        c.Outputs[7].Level = 1;
        c.Outputs[9].Level = 0;
    }) << QByteArrayList{"Z8.MU,L1", "G2.MU,L0"} << 0;
    QTest::newRow("a zone and the system settings: one pause") << Edit([](DeviceConfig &c) {
        c.Outputs[2].Level = 20;
        c.System.PowerUpMode = 2;
    }) << QByteArrayList{"Z3.MU,L20", "SY,IP"} << 1;
    // Ten short edits: a pause only where the outputs end and where the
    // inputs end.
    QTest::newRow("ten edits in three kinds: two pauses") << Edit([](DeviceConfig &c) {
        for (const int zone : {0, 2, 4, 6, 7})
            c.Outputs[zone].Level = 30;
        for (const int input : {0, 2, 4, 6})
            c.Inputs[input].Gain = 0;
        c.System.PowerUpMode = 2;
    }) << QByteArrayList{"Z1.MU,L30", "Z3.MU,L30", "Z5.MU,L30", "Z7.MU,L30", "Z8.MU,L30",
                         "L1,G+12",   "L3,G+12",   "L5,G+12",   "L7,G+12",   "SY,IP"}
                                                          << 2;
    QTest::newRow("a zone and an input: the input's pause gone") << Edit([](DeviceConfig &c) {
        c.Outputs[9].Level = 0;
        c.Inputs[4].Gain = 0;
    }) << QByteArrayList{"G2.MU,L0", "L5,G+12"} << 1;
}

void TestSendChanges::oneEditSendsItsUnit()
{
    QFETCH(Edit, edit);
    QFETCH(QByteArrayList, bodies);
    QFETCH(int, pauses);

    const DeviceConfig base = ReadBackSample();
    Line line(base);
    MixerState known;
    line.Read(known);
    DeviceConfig edited = base;
    edit(edited);

    const qsizetype from = line.channel.SentCommands().size();
    const qint64 startMs = line.clock.NowMs();
    TransferReport report;
    const Result sent = Transfers::SendChanges(line.channel, edited, known, &report);
    QVERIFY2(sent, qPrintable(sent.Message));
    QCOMPARE(line.BodiesSince(from), bodies);
    QCOMPARE(report.Refused() + report.Unanswered(), 0);
    // Send All's pause only where one kind of part gives way to the next;
    // nothing sent takes no time.
    QCOMPARE(line.clock.NowMs() - startMs, ExchangesMs(bodies) + pauses * Transfers::PauseAfterUnitMs);

    DeviceConfig holding = line.mixer.Config();
    holding.System.DeviceVersion = edited.System.DeviceVersion;
    QCOMPARE(holding, AfterSend(base, edited));
    known.SendEnded(report, edited);
    QCOMPARE(known.DifferingParts(edited), 0);
}

void TestSendChanges::unknownPartsGoWhole()
{
    const DeviceConfig config = InstalledSample();
    Line line(ReadBackSample());
    MixerState known;
    QCOMPARE(known.Summary(config), QStringLiteral("what the QVR-1 holds is not known"));

    // Nothing known: all of Send All, with its pauses only between kinds
    // (18 of its 20 pauses fall between two zones, groups or inputs).
    const Transfers::TransferPlan all =
        Transfers::Plan([&config](CommandChannel &c) { return Transfers::SendAll(c, config); });
    const Transfers::TransferPlan changes =
        Transfers::Plan([&config, &known](CommandChannel &c) { return Transfers::SendChanges(c, config, known); });
    QCOMPARE(changes.Commands, all.Commands);
    QCOMPARE(changes.BudgetMs, all.BudgetMs - 18 * Transfers::PauseAfterUnitMs);
    QByteArrayList stream;
    QVERIFY(CommandExport::RecordSendAll(config, stream));
    QVERIFY(Transfers::SendChanges(line.channel, config, known));
    QCOMPARE(line.channel.SentCommands(), stream);

    // Known but for the one setting of zone 3 the mixer refused: that
    // setting goes again, nothing else.
    known.Assume(config);
    QCOMPARE(known.Summary(config), QStringLiteral("the QVR-1 holds what the pages show"));
    TransferReport refused;
    UnitReport zone3;
    zone3.Label = QStringLiteral("Zone 3");
    zone3.Part = ConfigPart::Output(2);
    zone3.Commands = zone3.Sent = 27;
    zone3.Answered = 26;
    zone3.Refused = 1;
    for (int n = 0; n < int(Commands::OutputUnits(config, 2).size()); ++n)
        zone3.Settings << n;
    zone3.Results.fill(ExchangeResult::Answered, 27);
    zone3.Results[4] = ExchangeResult::Refused;
    refused.Units << zone3;
    known.SendEnded(refused, config);
    QVERIFY(!known.IsKnown(ConfigPart::Output(2)));
    QCOMPARE(known.Summary(config), QStringLiteral("1 part differs from the QVR-1"));
    const qsizetype from = line.channel.SentCommands().size();
    QVERIFY(Transfers::SendChanges(line.channel, config, known));
    QCOMPARE(line.BodiesSince(from), Commands::OutputUnits(config, 2).at(4).Bodies);
}

// With nothing known Send Changes is Send All; once every command of it was
// answered, every setting is known, the names and gates too.
void TestSendChanges::answeredSendMakesEverythingKnown()
{
    DeviceConfig config = ReadBackSample();
    Line line{DeviceConfig()};
    MixerState known;
    TransferReport report;
    QVERIFY(Transfers::SendChanges(line.channel, config, known, &report));
    QCOMPARE(report.Answered(), report.Commands());
    known.SendEnded(report, config);
    QCOMPARE(known.NotKnown(), QList<SettingRef>());
    QCOMPARE(known.Summary(config), QStringLiteral("the QVR-1 holds what the pages show"));
}

void TestSendChanges::earlyMixerGetsWhatItCannotReport()
{
    // An early mixer reports no names, gates or paging attenuation: after
    // its read-back those go out although nothing was edited, until the
    // mixer has taken them.
    const DeviceConfig base = ReadBackSample();
    Line line(base, "1.04");
    MixerState known;
    line.Read(known);
    DeviceConfig pages = base;
    QCOMPARE(known.DifferingParts(pages), MixerState::PartCount);
    QVERIFY(known.IsKnown(ConfigPart::Input(3)) && !known.IsWhole(ConfigPart::Input(3)));

    const qsizetype from = line.channel.SentCommands().size();
    TransferReport report;
    QVERIFY(Transfers::SendChanges(line.channel, pages, known, &report));
    QByteArrayList expected;
    for (int o = 0; o < OutputCount; ++o)
        expected << Commands::OutputUnits(pages, o).first().Bodies;
    for (int i = 0; i < InputCount; ++i)
        expected << Commands::InputUnits(pages, i).first().Bodies;
    expected << "PM,A17"
             << "SY.M1,NE"
             << "SY.M2,ND"
             << "SY.M3,NE"
             << "SY.M4,NE";
    QCOMPARE(line.BodiesSince(from), expected);
    known.SendEnded(report, pages);
    QCOMPARE(known.DifferingParts(pages), 0);
    QVERIFY(known.IsWhole(ConfigPart::Input(3)));
}

void TestSendChanges::valueOutsideItsListRefusesItsPart()
{
    const DeviceConfig base = ReadBackSample();
    Line line(base);
    MixerState known;
    line.Read(known);
    DeviceConfig edited = base;
    edited.Outputs[2].Level = 20;
    edited.Eq[2].Bass = 15;
    const qsizetype from = line.channel.SentCommands().size();
    const Result sent = Transfers::SendChanges(line.channel, edited, known);
    QVERIFY(!sent);
    QVERIFY2(sent.Message.contains(QStringLiteral("Zone 3 bass")), qPrintable(sent.Message));
    QCOMPARE(line.channel.SentCommands().size(), from);
}

void TestSendChanges::stateAfterSendEnds_data()
{
    // How Send All Outputs of an edited configuration ends, and what is known
    // after it of zone 2, zone 3 (the one the end concerns) and group 1.
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("zone2Known");
    QTest::addColumn<bool>("zone3Known");
    QTest::addColumn<bool>("group1Known");

    QTest::newRow("taken") << "taken" << true << true << true;
    QTest::newRow("a command of zone 3 refused") << "refused" << true << false << true;
    QTest::newRow("a command of zone 3 unanswered") << "unanswered" << true << false << true;
    // The parts before went whole; zone 3's first settings were answered,
    // and what never went out stays as the read-back found it.
    QTest::newRow("cancelled in zone 3") << "cancelled" << true << true << true;
    // Only the commands that went to the line and were not taken are in
    // doubt: zone 1's first three.
    QTest::newRow("nothing written: the port closed") << "unwritten" << true << true << true;
}

void TestSendChanges::stateAfterSendEnds()
{
    QFETCH(QString, end);
    QFETCH(bool, zone2Known);
    QFETCH(bool, zone3Known);
    QFETCH(bool, group1Known);

    const DeviceConfig base = ReadBackSample();
    Line line(base);
    MixerState known;
    line.Read(known);
    DeviceConfig edited = base;
    for (OutputSettings &out : edited.Outputs)
        out.Level = 40;

    const qsizetype from = line.channel.ReceiveBuffer().size();
    // Zones 1 and 2 have 27 commands each here; zone 3's come next.
    const int zone3First = int(from) + 27 + 27;
    if (end == QLatin1String("refused"))
        edited.Outputs[2].Name = QByteArray(40, 'x'); // longer than the mixer holds
    line.channel.SetExchangeObserver([&](const QByteArray &) {
        const qsizetype done = line.channel.ReceiveBuffer().size();
        if (end == QLatin1String("unanswered") && done == zone3First)
            line.mixer.Options().Silent = true;
        if (end == QLatin1String("unanswered") && done == zone3First + 2)
            line.mixer.Options().Silent = false;
        if (end == QLatin1String("cancelled") && done == zone3First + 3)
            line.channel.RequestCancel();
    });
    if (end == QLatin1String("unwritten"))
        line.port.Close();
    TransferReport report;
    (void)Transfers::SendAllOutputs(line.channel, edited, &report);
    known.SendEnded(report, edited);

    QCOMPARE(known.IsKnown(ConfigPart::Output(0)), end != QLatin1String("unwritten"));
    QCOMPARE(known.IsKnown(ConfigPart::Output(1)), zone2Known);
    QCOMPARE(known.IsKnown(ConfigPart::Output(2)), zone3Known);
    QCOMPARE(known.IsKnown(ConfigPart::Output(8)), group1Known);
    // A part taken whole is known with the values sent; one never touched
    // keeps those read; the inputs were no part of it.
    if (zone2Known && end != QLatin1String("unwritten"))
        QVERIFY(!known.Differs(edited, ConfigPart::Output(1)));
    if (end == QLatin1String("cancelled")) {
        QVERIFY(known.Differs(edited, ConfigPart::Output(2)));
        QVERIFY(known.Differs(edited, ConfigPart::Output(8)));
        QVERIFY(!known.Differs(base, ConfigPart::Output(8)));
    }
    QVERIFY(known.IsKnown(ConfigPart::Input(0)));
    QVERIFY(known.IsKnown(ConfigPart::System()));
}

void TestSendChanges::stateAfterOneSettingAlone_data()
{
    // Zone 3 is edited in three settings (name, level, treble); one of them
    // goes alone, as a live edit sends it. What is known of zone 3 after,
    // and what Send Changes would still send of it.
    QTest::addColumn<QByteArray>("version"); // of the mixer read first; empty: no read
    QTest::addColumn<QByteArrayList>("refuse");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QStringList>("changes");

    const QByteArray current = MixerSimulator::DefaultVersion;
    QTest::newRow("taken, the part known")
        << current << QByteArrayList{} << "Zone 3 Level" << true << QStringList{"Zone 3 Name", "Zone 3 Treble"};
    QTest::newRow("refused, the part known") << current << QByteArrayList{"Z3.MU,L"} << "Zone 3 Level" << false
                                             << QStringList{"Zone 3 Name", "Zone 3 Level", "Zone 3 Treble"};
    QStringList allButLevel;
    for (const Commands::CommandUnit &unit : Commands::OutputUnits(DeviceConfig(), 2)) {
        if (unit.Name != QLatin1String("Zone 3 Level"))
            allButLevel << unit.Name;
    }
    QTest::newRow("taken, the part unknown")
        << QByteArray() << QByteArrayList{} << "Zone 3 Level" << false << allButLevel;
    // An early mixer could not report the name: once sent it is known.
    QTest::newRow("an early mixer's name taken") << QByteArray("1.04") << QByteArrayList{} << "Zone 3 Name" << true
                                                 << QStringList{"Zone 3 Level", "Zone 3 Treble"};
}

void TestSendChanges::stateAfterOneSettingAlone()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArrayList, refuse);
    QFETCH(QString, setting);
    QFETCH(bool, known);
    QFETCH(QStringList, changes);

    const DeviceConfig base = ReadBackSample();
    Line line(base, version.isEmpty() ? MixerSimulator::DefaultVersion : version);
    MixerState state;
    if (!version.isEmpty())
        line.Read(state);
    line.mixer.Options().RefusePrefixes = refuse;
    DeviceConfig edited = base;
    edited.Outputs[2].Name = "Bar";
    edited.Outputs[2].Level = 20;
    edited.Eq[2].Treble = 0;

    const ConfigPart zone3 = ConfigPart::Output(2);
    const QList<Commands::CommandUnit> units = Commands::PartUnits(edited, zone3);
    int unit = 0;
    while (unit < units.size() && units.at(unit).Name != setting)
        ++unit;
    QVERIFY(unit < units.size());
    TransferReport report;
    QVERIFY(Transfers::SendUnit(line.channel, edited, zone3, unit, &report));
    QCOMPARE(report.Title, setting);
    QCOMPARE(report.Sent(), int(units.at(unit).Bodies.size()));
    state.SendEnded(report, edited);

    QCOMPARE(state.IsKnown(zone3), known);
    QStringList left;
    for (const Commands::CommandUnit &change : state.Changes(edited, zone3))
        left << change.Name;
    QCOMPARE(left, changes);
    // The other parts are as they were: known and the same after a full
    // read, unknown or short of what an early mixer reports otherwise.
    QCOMPARE(state.DifferingParts(edited), version == MixerSimulator::DefaultVersion ? 1 : MixerState::PartCount);
    if (refuse.isEmpty()) {
        // The mixer and what is known of it agree on the setting sent, and
        // on the treble that was not.
        QCOMPARE(Commands::PartUnits(state.Held(), zone3).at(unit).Bodies, units.at(unit).Bodies);
        QCOMPARE(Commands::PartUnits(line.mixer.Config(), zone3).at(unit).Bodies, units.at(unit).Bodies);
        QCOMPARE(line.mixer.Config().Eq[2].Treble, base.Eq[2].Treble);
        if (!version.isEmpty())
            QCOMPARE(state.Held().Eq[2].Treble, base.Eq[2].Treble);
    }
}

void TestSendChanges::changesBetweenArbitraryPairs()
{
    // From any configuration A the mixer holds to any B: the changes leave it
    // holding B, send no more than Send All would, and leave nothing to send.
    QRandomGenerator random(20240611);
    for (int pair = 0; pair < 60; ++pair) {
        QByteArray bytes(1200, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        ConfigBytes in(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
        const DeviceConfig a = ArbitraryConfig(in);
        DeviceConfig b = ArbitraryConfig(in);
        // Some pairs share most of their values, as a user's edits do.
        if (pair % 2 == 0) {
            DeviceConfig near = a;
            near.Outputs[pair % OutputCount] = b.Outputs[pair % OutputCount];
            near.Inputs[pair % InputCount].Gain = b.Inputs[pair % InputCount].Gain;
            near.System.EMSource = b.System.EMSource;
            b = near;
        }
        Line line(a);
        MixerState known;
        known.Assume(a);

        TransferReport report;
        const Result sent = Transfers::SendChanges(line.channel, b, known, &report);
        QVERIFY2(sent, qPrintable(sent.Message));
        QVERIFY(report.Commands()
                <= Transfers::Plan([&b](CommandChannel &c) { return Transfers::SendAll(c, b); }).Commands);
        QCOMPARE(report.Unanswered(), 0);
        // The mixer echoes a name, and an echo with "!" in it reads as a
        // refusal: such a part is taken, but not known to be.
        for (const QByteArray &refused : report.RefusedCommands())
            QVERIFY2(refused.indexOf('!') > refused.indexOf(",L="), refused.constData());
        DeviceConfig holding = line.mixer.Config();
        holding.System.DeviceVersion = a.System.DeviceVersion;
        NormaliseNames(holding);
        DeviceConfig expected = AfterSend(a, b);
        NormaliseNames(expected);
        QCOMPARE(holding, expected);
        known.SendEnded(report, b);
        for (const UnitReport &unit : std::as_const(report.Units))
            QCOMPARE(known.Differs(b, *unit.Part), unit.Refused > 0);
        QCOMPARE(known.DifferingParts(b), int(std::count_if(report.Units.begin(), report.Units.end(),
                                                            [](const UnitReport &unit) { return unit.Refused > 0; })));
    }
}

QVR_TEST_GUILESS_MAIN(TestSendChanges)
#include "tst_sendchanges.moc"
