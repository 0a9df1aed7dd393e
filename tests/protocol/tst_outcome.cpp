/*
 * Runs transfers against a simulated mixer and checks the verdict, the words and the list of
 * settings to send again that Outcome::Judge draws from them. A table row names a transfer
 * function and the mixer's faults; the test builds mixer, clock, port and channel, lets the
 * transfer fill a TransferReport, and only then judges that report together with the returned
 * Result. Judging with the configuration names settings, judging without it names framed commands.
 * The last two tests leave Judge aside: one sends a chosen list of settings and checks bodies,
 * pauses and mixer state, the other checks the wording of such a list.
 */
#include <QtTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "DeviceConfig.h"
#include "FaultyMixers.h"
#include "MixerSimulator.h"
#include "MixerState.h"
#include "Outcome.h"
#include "SimulatedChannel.h"
#include "SimulatorLine.h"
#include "TransferReport.h"
#include "Transfers.h"

// What the user is told at the end of a transfer, judged from the replies
// of the project's simulated mixer with its faults switched on, in virtual
// time.

namespace {

using Reported = Result (*)(CommandChannel &, const DeviceConfig &, TransferReport *);

Result Zone3(CommandChannel &c, const DeviceConfig &d, TransferReport *r)
{
    return Transfers::SendOutput(c, d, 2, r);
}

// One setting alone, as a live edit sends it.
Result SendSetting(CommandChannel &c, const DeviceConfig &d, TransferReport *r, const ConfigPart &part,
                   const char *name)
{
    // The name must match a unit's full name exactly, part included, as in "Zone 3 Level".
    // SendUnit takes the unit's position, so the list searched has to be PartUnits of the same
    // configuration and part that are sent.
    const QList<Commands::CommandUnit> units = Commands::PartUnits(d, part);
    const auto unit = std::find_if(units.begin(), units.end(),
                                   [name](const Commands::CommandUnit &u) { return u.Name == QLatin1String(name); });
    return Transfers::SendUnit(c, d, part, int(unit - units.begin()), r);
}

// Transfers::SendAll takes a send mode as well, so its address does not fit Reported; this wrapper
// supplies ModeSend.
Result SendAll(CommandChannel &c, const DeviceConfig &d, TransferReport *r)
{
    return Transfers::SendAll(c, d, ModeSend, r);
}

Result Zone3Level(CommandChannel &c, const DeviceConfig &d, TransferReport *r)
{
    return SendSetting(c, d, r, ConfigPart::Output(2), "Zone 3 Level");
}

} // namespace

// Qt Test carries column values in a QVariant, which needs these declarations at global scope,
// outside the unnamed namespace that holds Reported.
Q_DECLARE_METATYPE(Reported)
Q_DECLARE_METATYPE(Outcome::Verdict)
Q_DECLARE_METATYPE(SimulatorOptions)
Q_DECLARE_METATYPE(QList<SettingRef>)

class TestOutcome : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there.
    void judge_data();
    void judge();
    void bySetting_data();
    void bySetting();
    void sendAgainSendsOnlyThose();
    void settingsWordsNameAtMostSixParts();
};

void TestOutcome::judge_data()
{
    using V = Outcome::Verdict;
    QTest::addColumn<Reported>("transfer");
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<int>("cancelAfter"); // 0: no cancel
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<V>("verdict");
    QTest::addColumn<QString>("text"); // the words, or the failure's message

    const SimulatorOptions fine;
    using FaultyMixers::Refusing;
    const SimulatorOptions silent = FaultyMixers::Silent();
    // One command in nine stays without an answer: 27 / 9 gives 3 for a zone, and 310 / 9, rounded
    // down, gives 34 for all outputs.
    const SimulatorOptions dropping = FaultyMixers::Dropping(9);
    // Every reply comes after the read of its own command and lands in the
    // next one's; the last one comes too late for any.
    SimulatorOptions late;
    late.ReplyDelayMs = 250;

    const Reported zone3 = &Zone3;
    QTest::newRow("all answered") << zone3 << fine << 0 << true << V::Taken
                                  << "Zone 3 sent: 27 commands, all answered.";
    QTest::newRow("one refused") << zone3 << Refusing({"Z3.MU,L"}) << 0 << true << V::Refused
                                 << "The QVR-1 refused 1 of 27 commands: <Z3.MU,L61/>.";
    // Fifteen commands begin with Z3.M. The words quote the first three in sending order and count
    // the rest: 15 - 3 = 12.
    QTest::newRow("many refused, the first three named")
        << zone3 << Refusing({"Z3.M"}) << 0 << true << V::Refused
        << "The QVR-1 refused 15 of 27 commands: <Z3.MU,S1/>, <Z3.MU,MX0/>, <Z3.MU,MN62/> and 12 more.";
    // The 7 leaves each seventh command unanswered besides the refusal. One refusal decides the
    // verdict, and the words then say nothing of the missing answers.
    QTest::newRow("refused beats unanswered") << zone3 << Refusing({"Z3.MU,L"}, 7) << 0 << true << V::Refused
                                              << "The QVR-1 refused 1 of 27 commands: <Z3.MU,L61/>.";
    QTest::newRow("none answered") << zone3 << silent << 0 << true << V::Unanswered
                                   << "The QVR-1 did not answer any of the 27 commands. Check the port and the cable.";
    // Bytes that are no reply are no answer: a line of "A"s without end, and
    // noise whose "!"s are no refusals.
    SimulatorOptions flood;
    flood.Flood = true;
    // Silent takes away the true replies, so that the flood is all that comes. Bytes without a
    // frame lead to other advice than silence does: the line's settings are named too, since a
    // wrong baud rate also yields unreadable bytes.
    flood.Silent = true;
    QTest::newRow("flood without a frame")
        << zone3 << flood << 0 << true << V::Unanswered
        << "The QVR-1 answered none of the 27 commands with a reply that could be read. Check the port, the "
           "cable and the line's settings (9600 baud, 8 data bits, no parity, 1 stop bit).";
    SimulatorOptions noise;
    noise.NoiseReplies = true;
    QTest::newRow("noise with marks")
        << zone3 << noise << 0 << true << V::Unanswered
        << "The QVR-1 answered none of the 27 commands with a reply that could be read. Check the port, the "
           "cable and the line's settings (9600 baud, 8 data bits, no parity, 1 stop bit).";
    const SimulatorOptions cut = FaultyMixers::Cutting(5, 3);
    QTest::newRow("some cut") << zone3 << cut << 0 << true << V::Unanswered
                              << "The QVR-1 answered none of the 27 commands with a reply that could be read. "
                                 "Check the port, the cable and the line's settings (9600 baud, 8 data bits, no "
                                 "parity, 1 stop bit).";
    // Unanswered is kept for a transfer in which no command at all got a readable answer. With 24
    // of 27 answered the verdict stays Taken, and the gap appears only in the words.
    QTest::newRow("some unanswered") << zone3 << dropping << 0 << true << V::Taken
                                     << "Zone 3 sent: 27 commands, 3 of 27 got no answer.";
    // A late frame still counts for the command it answers, the last one's
    // too: the transfer settles for it.
    QTest::newRow("late replies") << zone3 << late << 0 << true << V::Taken
                                  << "Zone 3 sent: 27 commands, all answered.";
    // The mixer refuses whatever begins with Z3, so refusals are already in the report when the
    // cancel comes. Cancelled still wins over Refused, and the words count the commands sent, not
    // the refusals.
    QTest::newRow("cancelled after refusals") << zone3 << Refusing({"Z3"}) << 10 << true << V::Cancelled
                                              << "Send Output was cancelled after 10 of 27 commands: zone 3 was sent "
                                                 "in part.";
    // The closed port fails the first three writes and the transfer gives up there: 3 tried plus
    // 24 never sent make the 27. No reply came either, yet Failed beats Unanswered.
    QTest::newRow("no port: not written beats no answer")
        << zone3 << fine << 0 << false << V::Failed
        << "Send Output did not reach the QVR-1: 3 of 3 commands could not be written to the line, and the other "
           "24 were not sent.\nCheck that the port is open and the cable is connected.";

    // The plus turns a captureless lambda into a plain function pointer, which the cast gives the
    // column's type. The 345 commands are the sum of what the rows for all outputs, all inputs and
    // the system count: 310 + 16 + 19.
    QTest::newRow("send all") << Reported(+[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) {
        return Transfers::SendAll(c, d, ModeSend, r);
    }) << fine << 0 << true << V::Taken
                              << "Send All: 345 commands, all answered.";
    QTest::newRow("all outputs") << Reported(+[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) {
        return Transfers::SendAllOutputs(c, d, r);
    }) << dropping << 0 << true << V::Taken
                                 << "Outputs sent: 310 commands, 34 of 310 got no answer.";
    QTest::newRow("all inputs") << Reported(
        +[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) { return Transfers::SendAllInputs(c, d, r); })
                                << fine << 0 << true << V::Taken << "Inputs sent: 16 commands, all answered.";
    // Groups follow the eight zones in the same index range, counted from 0: 8 is Group 1, 9 is
    // Group 2.
    QTest::newRow("one group") << Reported(
        +[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) { return Transfers::SendOutput(c, d, 9, r); })
                               << fine << 0 << true << V::Taken << "Group 2 sent: 23 commands, all answered.";
    QTest::newRow("one input") << Reported(
        +[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) { return Transfers::SendInput(c, d, 1, r); })
                               << fine << 0 << true << V::Taken << "Input 2 sent: 2 commands, all answered.";
    QTest::newRow("the system") << Reported(
        +[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) { return Transfers::SendSystem(c, d, r); })
                                << fine << 0 << true << V::Taken << "System settings sent: 19 commands, all answered.";

    // Send Changes after a read, with one level edited: one command.
    QTest::newRow("one command") << Reported(+[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) {
        // Assume() makes the known state equal to d, so the edited level, 30 in place of the
        // default 61, is the single difference SendChanges finds.
        MixerState known;
        known.Assume(d);
        DeviceConfig edited = d;
        edited.Outputs[2].Level = 30;
        return Transfers::SendChanges(c, edited, known, r);
    }) << fine << 0 << true << V::Taken
                                 << "Zone 3 sent: 1 command, all answered.";

    const Reported zone3Level = &Zone3Level;
    QTest::newRow("one setting taken") << zone3Level << fine << 0 << true << V::Taken << "Zone 3 Level sent";
    QTest::newRow("one setting refused") << zone3Level << Refusing({"Z3.MU,L"}) << 0 << true << V::Refused
                                         << "Zone 3 Level: the QVR-1 refused <Z3.MU,L61/>.";
    QTest::newRow("one setting unanswered") << zone3Level << silent << 0 << true << V::Unanswered
                                            << "Zone 3 Level: the QVR-1 did not answer. Check the port and the cable.";
    QTest::newRow("one setting, no port")
        << zone3Level << fine << 0 << false << V::Failed
        << "Zone 3 Level did not reach the QVR-1: its command could not be written to the line.\n"
           "Check that the port is open and the cable is connected.";
    QTest::newRow("one setting of two commands, one unanswered")
        << Reported(+[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) {
               // Zone 1's priority input of None: line 1 given it and taken away.
               return SendSetting(c, d, r, ConfigPart::Output(0), "Zone 1 Priority input");
           })
        << Refusing({}, 2) << 0 << true << V::Taken << "Zone 1 Priority input sent: 1 of 2 commands got no answer.";

    // Neither this transfer nor the reset and key ones use the configuration; the unnamed
    // parameter stays so that the lambda fits Reported.
    const Reported setDefaults =
        +[](CommandChannel &c, const DeviceConfig &, TransferReport *r) { return Transfers::SetDefaults(c, r); };
    QTest::newRow("set defaults answered")
        << setDefaults << fine << 0 << true << V::Taken << "Set Defaults: the QVR-1 answered.";
    QTest::newRow("set defaults refused")
        << setDefaults << Refusing({"SY,SD"}) << 0 << true << V::Refused << "Set Defaults: the QVR-1 refused <SY,SD/>.";
    QTest::newRow("reset unanswered") << Reported(+[](CommandChannel &c, const DeviceConfig &, TransferReport *r) {
        return Transfers::ResetMixer(c, r);
    }) << silent << 0 << true << V::Unanswered
                                      << "Reset QVR1: the QVR-1 did not answer. Check the port and the cable.";
    const Reported wrongKey = +[](CommandChannel &c, const DeviceConfig &, TransferReport *r) {
        return Transfers::SendKey(c, QStringLiteral("1111"), QStringLiteral("1234"), QStringLiteral("1234"), r);
    };
    // No fault is switched on: the simulated mixer itself refuses these keys. The message holds
    // the reply on a second line, which judge() expects joined to the first in Words.
    QTest::newRow("key refused keeps its own words")
        << wrongKey << fine << 0 << true << V::Refused << "The QVR-1 refused the installer key change.\n<sy,k!/>";
    QTest::newRow("key unanswered") << wrongKey << silent << 0 << true << V::Unanswered
                                    << "Send Key: the QVR-1 did not answer. Check the port and the cable.";
}

void TestOutcome::judge()
{
    QFETCH(Reported, transfer);
    QFETCH(SimulatorOptions, options);
    QFETCH(int, cancelAfter);
    QFETCH(bool, portOpen);
    QFETCH(Outcome::Verdict, verdict);
    QFETCH(QString, text);

    MixerSimulator mixer(options);
    VirtualClock clock;
    SimulatorLine port(mixer, clock);
    if (!portOpen)
        port.Close();
    CommandChannel channel(port, clock);
    if (cancelAfter > 0) {
        // The receive buffer gains an entry per exchange, so its size counts the commands gone
        // out. With cancelAfter at 10 the observer asks for the cancel at the tenth entry, and the
        // eleventh command must not follow.
        channel.SetExchangeObserver([&channel, cancelAfter](const QByteArray &) {
            if (channel.ReceiveBuffer().size() == cancelAfter)
                channel.RequestCancel();
        });
    }
    TransferReport report;
    const Result ran = transfer(channel, DeviceConfig(), &report);
    const Outcome::TransferOutcome outcome = Outcome::Judge(report, ran);

    QCOMPARE(outcome.Kind, verdict);
    QCOMPARE(outcome.Status.Ok, verdict == Outcome::Verdict::Taken);
    if (!outcome.Status.Ok)
        QCOMPARE(outcome.Status.Message, text);
    // The message may break into two lines, Words may not: the break before "Check that the port
    // is open" becomes a space. replace() works in place, hence the copy.
    QCOMPARE(outcome.Words, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // Whatever the mixer answered, every command went out: only a cancel
    // stops a transfer short, or a line that takes no byte three times in
    // a row.
    const int expected = cancelAfter > 0 ? cancelAfter
                         : portOpen      ? report.Commands()
                                         : qMin(report.Commands(), CommandChannel::FailedWritesForLoss);
    // There is an entry for each command tried, also where no reply came or the write failed: 27
    // for a silent mixer, 10 after the cancel, and without a port min(27, 3) = 3 for the zone but
    // min(1, 3) = 1 for the single setting.
    QCOMPARE(int(channel.ReceiveBuffer().size()), expected);
    if (portOpen)
        QCOMPARE(mixer.FramesReceived(), int(channel.ReceiveBuffer().size()));
}

// The slots defined below run as well: the class declaration above already lists them, and a
// member function may be defined after the code that uses it.
QVR_TEST_GUILESS_MAIN(TestOutcome)
#include "tst_outcome.moc"

// A refusal in the words of the settings, grouped by part, with the
// settings refused or left unanswered as what Send Again sends.
void TestOutcome::bySetting_data()
{
    QTest::addColumn<Reported>("transfer");
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<DeviceConfig>("config");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<SettingRef>>("again");

    const DeviceConfig defaults;
    const SimulatorOptions level = FaultyMixers::Refusing({"Z3.MU,L"});
    // The literal 4 pins Level as the fifth setting of a zone; the other rows look their index up
    // by name.
    QTest::newRow("one level") << Reported(&Zone3) << level << defaults
                               << "The QVR-1 refused 1 setting (1 of 27 commands): Zone 3: Level."
                               << QList<SettingRef>{{ConfigPart::Output(2), 4}};

    // A name, a source, an input's gain and the two bodies of a priority
    // input of None, the second of which alone is refused: that setting
    // counts once.
    const SimulatorOptions several = FaultyMixers::Refusing({"Z2,L=", "Z2.MU,S", "Z1.L1,TO", "Z4.L1,TO", "L1,G"});
    const auto name = [](const ConfigPart &part, const char *setting) {
        return SettingRef{part, Commands::SettingIndex(part, QLatin1String(setting))};
    };
    // Each of the five prefixes meets one command, so settings and commands both count 5. A prefix
    // is matched from the start of the body: L1,G is the gain of input 1 and leaves Z1.L1 alone.
    // The expected list runs in the order the parts are sent.
    QTest::newRow("send all, several parts")
        << Reported(&SendAll) << several << defaults
        << "The QVR-1 refused 5 settings (5 of 345 commands): Zone 1: Priority input; Zone 2: Name, Source; "
           "Zone 4: Priority input; Input 1: Gain."
        << QList<SettingRef>{name(ConfigPart::Output(0), "Priority input"), name(ConfigPart::Output(1), "Name"),
                             name(ConfigPart::Output(1), "Source"), name(ConfigPart::Output(3), "Priority input"),
                             name(ConfigPart::Input(0), "Gain")};

    // The mixer refuses one and leaves others unanswered (the 10th and the
    // 20th of the zone's commands): both go again.
    const SimulatorOptions mixed = FaultyMixers::Refusing({"Z3.MU,L"}, 10);
    // Level's command is neither the 10th nor the 20th, so the three settings stay distinct. The
    // refusal alone sets the verdict, while the missing answers get a second line in the message.
    QTest::newRow("refused and unanswered")
        << Reported(&Zone3) << mixed << defaults
        << "The QVR-1 refused 1 setting (1 of 27 commands): Zone 3: Level.\nNo answer came for 2 settings: "
           "Zone 3: Mic priority 1, Line input 7."
        << QList<SettingRef>{{ConfigPart::Output(2), 4},
                             name(ConfigPart::Output(2), "Mic priority 1"),
                             name(ConfigPart::Output(2), "Line input 7")};
}

void TestOutcome::bySetting()
{
    QFETCH(Reported, transfer);
    QFETCH(SimulatorOptions, options);
    QFETCH(DeviceConfig, config);
    QFETCH(QString, message);
    QFETCH(QList<SettingRef>, again);

    MixerSimulator mixer(options);
    VirtualClock clock;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);
    TransferReport report;
    const Result ran = transfer(channel, config, &report);
    const Outcome::TransferOutcome outcome = Outcome::Judge(report, ran, &config);
    QCOMPARE(outcome.Kind, Outcome::Verdict::Refused);
    QCOMPARE(outcome.Status.Message, message);
    QCOMPARE(outcome.SendAgain, again);
    // Without the configuration sent, the commands are named as before.
    QVERIFY(Outcome::Judge(report, ran).Status.Message.contains(QLatin1Char('<')));
}

// Send Again sends the bodies of those settings and nothing else, in Send
// All's order of parts, with Send All's pause where one kind of part gives
// way to the next.
void TestOutcome::sendAgainSendsOnlyThose()
{
    DeviceConfig config;
    config.Outputs[1].Name = "Bar";
    config.Inputs[0].Gain = 3;
    const auto ref = [](const ConfigPart &part, const char *setting) {
        return SettingRef{part, Commands::SettingIndex(part, QLatin1String(setting))};
    };
    // Out of order, and one twice: they go once each, in the parts' order.
    const QList<SettingRef> settings = {ref(ConfigPart::Input(0), "Gain"), ref(ConfigPart::Output(1), "Source"),
                                        ref(ConfigPart::Output(1), "Name"), ref(ConfigPart::Input(0), "Gain"),
                                        ref(ConfigPart::System(), "Mute level")};
    SimulatedChannel line{DeviceConfig()};
    TransferReport report;
    const qint64 start = line.clock.NowMs();
    QVERIFY(Transfers::SendSettings(line.channel, config, settings, &report));
    const QByteArrayList bodies = line.BodiesSince(0);
    QCOMPARE(bodies.size(), 4);
    QCOMPARE(bodies.at(0), QByteArray("Z2,L=Bar"));
    QVERIFY(bodies.at(1).startsWith("Z2.MU,S"));
    QVERIFY(bodies.at(2).startsWith("L1,G"));
    QVERIFY(bodies.at(3).startsWith("SY.EM,L"));
    QCOMPARE(report.Title, QStringLiteral("Send Again"));
    // A unit of the report is a part here, not a setting: Zone 2 with its two settings, Input 1
    // and the system.
    QCOMPARE(report.Units.size(), 3);
    // Three kinds of part make two pauses, outputs to inputs and inputs to system, with none after
    // the last. Time is virtual, so the sum must match to the millisecond.
    qint64 budget = 2 * Transfers::PauseAfterUnitMs;
    for (const QByteArray &framed : line.channel.SentCommands())
        budget += CommandChannel::ExchangeBudgetMs(framed);
    QCOMPARE(line.clock.NowMs() - start, budget);
    QCOMPARE(line.mixer.Config().Outputs[1].Name, QByteArray("Bar"));
    QCOMPARE(line.mixer.Config().Inputs[0].Gain, 3);
}

void TestOutcome::settingsWordsNameAtMostSixParts()
{
    QList<SettingRef> settings;
    for (int i = 0; i < InputCount; ++i)
        settings << SettingRef{ConfigPart::Input(i), 1};
    QCOMPARE(Outcome::SettingsWords(settings.mid(0, 1)), QStringLiteral("Input 1: Gain"));
    // Of the seven parts six are spelled out and the seventh is only counted, with "part" in the
    // singular.
    QCOMPARE(Outcome::SettingsWords(settings.mid(0, 7)),
             QStringLiteral("Input 1: Gain; Input 2: Gain; Input 3: Gain; Input 4: Gain; Input 5: Gain; Input 6: "
                            "Gain; and 1 more part"));
    // The words keep the order they are given, System before Group 2, while SendSettings() puts
    // the parts in Send All's order.
    QCOMPARE(Outcome::SettingsWords({SettingRef{ConfigPart::System(), 0}, SettingRef{ConfigPart::Output(9), 0}}),
             QStringLiteral("System: Power up mode; Group 2: Name"));
}
