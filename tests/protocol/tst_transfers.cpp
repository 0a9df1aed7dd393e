/*
 * Drives the Transfers functions and the installer key checks against a scripted port in virtual
 * time, and compares what went out, when, and what the caller is told. The port records raw
 * writes; Exchanges joins them into framed commands, and Gaps turns their start times into the
 * pauses between them. DefaultStream records Send All of the default configuration once more
 * through CommandExport, and the tests of partial sends cut their expected commands out of it by
 * index. Those indexes rest on one order: zones, groups, inputs, system. A change in the number of
 * commands of a part therefore shifts the slices, the unit sizes and the cancel messages together.
 */
#include <QtTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "DeviceConfig.h"
#include "InstallerKey.h"
#include "LogSink.h"
#include "Outcome.h"
#include "SameMixer.h"
#include "ScriptedPort.h"
#include "TransferReport.h"
#include "Transfers.h"

namespace {

using Setup = void (*)(DeviceConfig &);
using Send = Result (*)(CommandChannel &, const DeviceConfig &);
using Reported = Result (*)(CommandChannel &, const DeviceConfig &, TransferReport *);

// One command as the port saw it. StartMs is on the virtual clock that the channel also runs on,
// so it can be compared directly with NowMs.
struct Exchange
{
    qint64 StartMs;
    QByteArray Framed;
};

// The framed commands as they went out, each with the time of its first byte.
// A mixer that answers every command at once with its echo.
QByteArray EchoReply(const QByteArray &command)
{
    return command.toLower();
}

// Rebuilds whole commands from the port's write records, since one command may be spread over
// several writes. Pieces are joined until the text ends in "/>". A command left without that
// ending is dropped, not returned.
QList<Exchange> Exchanges(const ScriptedPort &port)
{
    QList<Exchange> exchanges;
    QByteArray partial;
    qint64 start = 0;
    for (const ScriptedPort::WriteRecord &write : port.Writes) {
        // Only the first piece sets the start; later pieces of the same command would otherwise
        // move it and make the gap before it look longer.
        if (partial.isEmpty())
            start = write.AtMs;
        partial += write.Bytes;
        if (partial.endsWith("/>")) {
            exchanges.append({start, partial});
            partial.clear();
        }
    }
    return exchanges;
}

// Time between the end of each exchange, as the line's timing rules give it,
// and the start of the next one.
QList<qint64> Gaps(const QList<Exchange> &exchanges)
{
    // Entry i is the idle time between command i and command i + 1, so there is one entry fewer
    // than commands, and none for a single command or an empty list. Zero means the next command
    // began the moment the budget of the one before it ran out.
    QList<qint64> gaps;
    for (qsizetype i = 0; i + 1 < exchanges.size(); ++i) {
        const qint64 end = exchanges[i].StartMs + CommandChannel::ExchangeBudgetMs(exchanges[i].Framed);
        gaps << exchanges[i + 1].StartMs - end;
    }
    return gaps;
}

QByteArrayList Framed(const QList<Exchange> &exchanges)
{
    QByteArrayList framed;
    for (const Exchange &exchange : exchanges)
        framed << exchange.Framed;
    return framed;
}

// Gives the framed commands of Send All for a default configuration. With the counts used below,
// zones and groups take indexes 0 to 309, inputs 310 to 325 and the system settings 326 to 344.
QByteArrayList DefaultStream()
{
    QByteArrayList lines;
    // qFatal ends the program because QVERIFY cannot be used here: it leaves the function with a
    // plain return, which a function that returns a list does not allow.
    if (!CommandExport::RecordSendAll(DeviceConfig(), lines))
        qFatal("the defaults must record");
    return lines;
}

// Keeps the logged text so that a test can compare it whole. A newline is added after each entry,
// so expected texts must end in one too; colours are dropped.
class TextLog final : public LogSink
{
public:
    void SetTextColor(LogColor) override {}
    void AppendText(const QByteArray &text) override { Text += text + '\n'; }
    QByteArray Text;
};

} // namespace

// Types used as test data columns must be known to the meta-type system. The macro specialises a
// Qt template, so these lines have to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Send)
Q_DECLARE_METATYPE(Reported)
Q_DECLARE_METATYPE(LineJob)
Q_DECLARE_METATYPE(Transfers::Kind)
Q_DECLARE_METATYPE(ConfigPart)

class TestTransfers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its table by name alone: the slot with the _data ending fills the
    // rows, and the test then runs once for each row. Rename both together, or QFETCH finds no
    // data.
    void sendAllPausesAfterEachOutputAndInput();
    void partialSends_data();
    void partialSends();
    void kindTable_data();
    void kindTable();
    void badValueSendsNothing_data();
    void badValueSendsNothing();
    void cancel_data();
    void cancel();
    void keyValidation_data();
    void keyValidation();
    void keyChecks_data();
    void keyChecks();
    void sendKeyReply_data();
    void sendKeyReply();
    void rejectedKeySendsNothing();
    void closedPortIsReported_data();
    void closedPortIsReported();
    void strayOnlyLeavesTheMixerInDoubt_data();
    void strayOnlyLeavesTheMixerInDoubt();
};

// Checks the pauses of Send All in three ways that must agree: gap by gap, as a total time on the
// clock, and as the estimate that Plan gives.
void TestTransfers::sendAllPausesAfterEachOutputAndInput()
{
    VirtualClock clock;
    ScriptedPort port(clock);
    port.Responder = EchoReply;
    CommandChannel channel(port, clock);
    const DeviceConfig config;
    QVERIFY(Transfers::SendAll(channel, config));

    const QList<Exchange> exchanges = Exchanges(port);
    QCOMPARE(Framed(exchanges), DefaultStream());
    QCOMPARE(exchanges.size(), 345);

    // Zones 1-8, groups 1-4 and inputs 1-8 of the defaults, then the system.
    const QList<int> unitSizes{28, 28, 27, 27, 27, 27, 27, 27, 23, 23, 23, 23, 2, 2, 2, 2, 2, 2, 2, 2};
    // Zero is expected everywhere at first; the loop then marks the one gap that follows each
    // unit.
    QList<qint64> expectedGaps(exchanges.size() - 1, 0);
    // Starts at -1 so that adding a unit's size gives the index of its last command. Zone 1 has 28
    // commands, so last becomes 27, and gap 27 is the one between zone 1 and zone 2; after zone 2
    // it is 55.
    int last = -1;
    for (int size : unitSizes) {
        last += size;
        expectedGaps[last] = Transfers::PauseAfterUnitMs;
    }
    // The twenty units hold 326 commands, so input 8 ends at index 325. The remaining 19 of the
    // 345 are the system settings, which have no pause among them.
    QCOMPARE(last, 325);
    QCOMPARE(Gaps(exchanges), expectedGaps);
    // Nothing waits after the last system body.
    QCOMPARE(clock.NowMs(), exchanges.last().StartMs + CommandChannel::ExchangeBudgetMs(exchanges.last().Framed));

    // The total is built without the start times: one pause for each of the twenty units plus the
    // budget of each command. The clock began at zero, so its reading is the length of the whole
    // transfer.
    qint64 budget = 20 * Transfers::PauseAfterUnitMs;
    for (const Exchange &exchange : exchanges)
        budget += CommandChannel::ExchangeBudgetMs(exchange.Framed);
    QCOMPARE(clock.NowMs(), budget);
    // The plan comes from the same SendAll call, run on a channel that Plan supplies, so the
    // channel and port above are not used for it.
    const Transfers::TransferPlan plan =
        Transfers::Plan([&config](CommandChannel &c) { return Transfers::SendAll(c, config); });
    QVERIFY(plan.Check);
    QCOMPARE(plan.Commands, 345);
    QCOMPARE(plan.BudgetMs, budget);
}

// Every partial send is a slice of Send All's stream, sent without pauses.
void TestTransfers::partialSends_data()
{
    QTest::addColumn<Send>("send");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArrayList all = DefaultStream();
    // The plus sign turns the lambda into a plain function pointer, which is what the column
    // holds. A lambda that captures anything would not convert, so the output's number is written
    // into each row.
    QTest::newRow("output zone 1") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendOutput(c, d, 0);
    }) << all.mid(0, 28);
    // Outputs 0 to 7 are the zones and 8 to 11 the groups, so group 4 is output 11. It is the last
    // output, and its 23 commands end where the outputs end, at 310.
    QTest::newRow("output group 4") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendOutput(c, d, 11);
    }) << all.mid(310 - 23, 23);
    QTest::newRow("all outputs") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendAllOutputs(c, d);
    }) << all.mid(0, 310);
    // Inputs start at 310 with two commands each, so input 8 (index 7) starts at 310 + 7 * 2 =
    // 324.
    QTest::newRow("input 8") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendInput(c, d, 7);
    }) << all.mid(324, 2);
    QTest::newRow("all inputs") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendAllInputs(c, d);
    }) << all.mid(310, 16);
    QTest::newRow("system") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendSystem(c, d);
    }) << all.mid(326);
    // This send and the reset take no configuration, so their one command is written out here; it
    // has no place in Send All's stream.
    QTest::newRow("set defaults") << Send(+[](CommandChannel &c, const DeviceConfig &) {
        return Transfers::SetDefaults(c);
    }) << QByteArrayList{"<SY,SD/>"};
    QTest::newRow("reset") << Send(+[](CommandChannel &c, const DeviceConfig &) { return Transfers::ResetMixer(c); })
                           << QByteArrayList{"<SY,R/>"};
}

// Runs one send twice, on the scripted port and through Plan, and expects the same number of
// commands and the same time from both.
void TestTransfers::partialSends()
{
    QFETCH(Send, send);
    QFETCH(QByteArrayList, expected);

    VirtualClock clock;
    ScriptedPort port(clock);
    port.Responder = EchoReply;
    CommandChannel channel(port, clock);
    const DeviceConfig config;
    QVERIFY(send(channel, config));

    const QList<Exchange> exchanges = Exchanges(port);
    QCOMPARE(Framed(exchanges), expected);
    // Zero gaps are expected between two zones or inputs as well, unlike in Send All. For a send
    // of one command the size is 0, and the empty list matches what Gaps returns.
    QCOMPARE(Gaps(exchanges), QList<qint64>(expected.size() - 1, 0));
    // The channel keeps one receive entry for each command sent.
    QCOMPARE(channel.ReceiveBuffer().size(), expected.size());
    const Transfers::TransferPlan plan = Transfers::Plan([&](CommandChannel &c) { return send(c, config); });
    QCOMPARE(plan.Commands, expected.size());
    QCOMPARE(plan.BudgetMs, clock.NowMs());
}

// The table the window and qvr1ctl start their transfers from: each kind
// sends its own slice of Send All under its own title, and names the parts
// it writes. A kind that is no send of the configuration sends nothing.
void TestTransfers::kindTable_data()
{
    // The position is the zero-based output or input for the kinds that send a single one; the
    // other rows pass 0. An empty expected list marks a kind that Send must refuse.
    QTest::addColumn<Transfers::Kind>("kind");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<QList<ConfigPart>>("parts");

    const QByteArrayList all = DefaultStream();
    QList<ConfigPart> outputs;
    for (int n = 0; n < OutputCount; ++n)
        outputs << ConfigPart::Output(n);
    QList<ConfigPart> inputs;
    for (int n = 0; n < InputCount; ++n)
        inputs << ConfigPart::Input(n);
    // The parts are expected in the order they are sent, since the lists are compared element by
    // element.
    QTest::newRow("send all") << Transfers::Kind::SendAll << 0 << "Send All" << all
                              << (outputs + inputs + QList<ConfigPart>{ConfigPart::System()});
    QTest::newRow("group 4") << Transfers::Kind::SendOutput << 11 << "Send Output" << all.mid(310 - 23, 23)
                             << QList<ConfigPart>{ConfigPart::Output(11)};
    QTest::newRow("all outputs") << Transfers::Kind::SendAllOutputs << 0 << "Send All Outputs" << all.mid(0, 310)
                                 << outputs;
    QTest::newRow("input 8") << Transfers::Kind::SendInput << 7 << "Send Input" << all.mid(324, 2)
                             << QList<ConfigPart>{ConfigPart::Input(7)};
    QTest::newRow("all inputs") << Transfers::Kind::SendAllInputs << 0 << "Send All Inputs" << all.mid(310, 16)
                                << inputs;
    QTest::newRow("system") << Transfers::Kind::SendSystem << 0 << "Send System" << all.mid(326)
                            << QList<ConfigPart>{ConfigPart::System()};
    // Set Defaults and the reset do send a command, yet PartsTouched is expected to name no part
    // for them.
    QTest::newRow("set defaults") << Transfers::Kind::SetDefaults << 0 << "Set Defaults" << QByteArrayList{"<SY,SD/>"}
                                  << QList<ConfigPart>{};
    QTest::newRow("reset") << Transfers::Kind::ResetMixer << 0 << "Reset QVR1" << QByteArrayList{"<SY,R/>"}
                           << QList<ConfigPart>{};
    // The last two kinds have a title but cannot be started through Send, which must return a
    // failure and leave the line untouched.
    QTest::newRow("send key: no job") << Transfers::Kind::SendKey << 0 << "Send Key" << QByteArrayList{}
                                      << QList<ConfigPart>{};
    QTest::newRow("read: no job") << Transfers::Kind::ReadQvr1 << 0 << "Read QVR1" << QByteArrayList{}
                                  << QList<ConfigPart>{};
}

// The configuration passed to Send has to be the default one, because the expected slices were
// recorded from it.
void TestTransfers::kindTable()
{
    QFETCH(Transfers::Kind, kind);
    QFETCH(int, position);
    QFETCH(QString, title);
    QFETCH(QByteArrayList, expected);
    QFETCH(QList<ConfigPart>, parts);

    VirtualClock clock;
    ScriptedPort port(clock);
    port.Responder = EchoReply;
    CommandChannel channel(port, clock);
    TransferReport report;
    const Result sent = Transfers::Send(kind, channel, DeviceConfig(), position, &report);
    QCOMPARE(Transfers::Title(kind), title);
    QCOMPARE(Framed(Exchanges(port)), expected);
    QCOMPARE(Transfers::PartsTouched(kind, position), parts);
    // For a refused kind the title, the empty line and the empty part list have been checked by
    // now; the report is not looked at.
    if (expected.isEmpty()) {
        QVERIFY(!sent);
        return;
    }
    QVERIFY(sent);
    QCOMPARE(report.Title, title);
    QCOMPARE(report.Sent(), expected.size());
}

// Each row spoils one value and names the text expected. An empty message means the bad value lies
// outside what the transfer sends, so the send must succeed.
void TestTransfers::badValueSendsNothing_data()
{
    QTest::addColumn<Send>("send");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message");

    // The zone offset belongs to the system settings, which go out last. Failing with nothing
    // written shows that the values are checked before the first command, not as each one comes
    // up.
    QTest::newRow("send all, zone offset sent last")
        << Send(+[](CommandChannel &c, const DeviceConfig &d) { return Transfers::SendAll(c, d); })
        << Setup(+[](DeviceConfig &c) { c.System.ZoneOffset = 16; })
        << QStringLiteral("The HLX zone offset has the value 16, outside the list of zone offsets.");
    QTest::newRow("send all, last input")
        << Send(+[](CommandChannel &c, const DeviceConfig &d) { return Transfers::SendAll(c, d); })
        << Setup(+[](DeviceConfig &c) { c.Inputs[7].Gain = 30; })
        << QStringLiteral("Input 8 gain has the value 30, outside the list of gain values.");
    // The settings hold a position in a list, not the decibel figure: in the EQ list 14 is still
    // sent, as -14, and 15 is the first value past the end. Arrays count from 0 and messages from
    // 1, so Eq[7] is reported as zone 8.
    QTest::newRow("all outputs, zone 8") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendAllOutputs(c, d);
    }) << Setup(+[](DeviceConfig &c) {
        c.Eq[7].Bass = 15;
    }) << QStringLiteral("Zone 8 bass has the value 15, outside the list of EQ values.");
    QTest::newRow("one output") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendOutput(c, d, 2);
    }) << Setup(+[](DeviceConfig &c) { c.Eq[2].Treble = 20; })
                                << QStringLiteral("Zone 3 treble has the value 20, outside the list of EQ values.");
    QTest::newRow("all inputs") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendAllInputs(c, d);
    }) << Setup(+[](DeviceConfig &c) { c.Inputs[4].Gain = -3; })
                                << QStringLiteral("Input 5 gain has the value -3, outside the list of gain values.");
    QTest::newRow("system") << Send(+[](CommandChannel &c, const DeviceConfig &d) {
        return Transfers::SendSystem(c, d);
    }) << Setup(+[](DeviceConfig &c) {
        c.System.ZoneOffset = -1;
    }) << QStringLiteral("The HLX zone offset has the value -1, outside the list of zone offsets.");
    // Only the scope of the transfer counts.
    QTest::newRow("one output, another zone bad")
        << Send(+[](CommandChannel &c, const DeviceConfig &d) { return Transfers::SendOutput(c, d, 0); })
        << Setup(+[](DeviceConfig &c) { c.Eq[2].Treble = 20; }) << QString();
    QTest::newRow("inputs, an EQ bad") << Send(
        +[](CommandChannel &c, const DeviceConfig &d) { return Transfers::SendAllInputs(c, d); })
                                       << Setup(+[](DeviceConfig &c) { c.Eq[0].Mid = 99; }) << QString();
    QTest::newRow("defaults, a gain bad")
        << Send(+[](CommandChannel &c, const DeviceConfig &) { return Transfers::SetDefaults(c); })
        << Setup(+[](DeviceConfig &c) { c.Inputs[0].Gain = 99; }) << QString();
}

// The same send is also planned, and the plan must fail with the same text and count no commands,
// so a caller can learn of the bad value without using the line.
void TestTransfers::badValueSendsNothing()
{
    QFETCH(Send, send);
    QFETCH(Setup, setup);
    QFETCH(QString, message);

    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    DeviceConfig config;
    setup(config);
    const Result result = send(channel, config);
    const Transfers::TransferPlan plan = Transfers::Plan([&](CommandChannel &c) { return send(c, config); });
    if (message.isEmpty()) {
        QVERIFY(result);
        QVERIFY(!port.Writes.isEmpty());
        QVERIFY(plan.Check);
        return;
    }
    QVERIFY(!result);
    QCOMPARE(result.Message, message);
    QVERIFY(port.Writes.isEmpty());
    // A clock still at zero shows that the refusal came before any waiting as well as before any
    // writing.
    QCOMPARE(clock.NowMs(), 0);
    QVERIFY(!plan.Check);
    QCOMPARE(plan.Check.Message, message);
    QCOMPARE(plan.Commands, 0);
}

// What a cancelled transfer tells the user it left on the mixer, for every
// place a cancel can come: the words are built from the report's units.
void TestTransfers::cancel_data()
{
    // cancelAfter is the number of commands that complete before the transfer stops; an empty
    // message means that the transfer is expected to succeed.
    QTest::addColumn<Reported>("send");
    QTest::addColumn<int>("cancelAfter");
    QTest::addColumn<QString>("message");

    const Reported all = +[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) {
        return Transfers::SendAll(c, d, ModeSend, r);
    };
    // Each arg call fills the lowest-numbered marker left, so the count must be given before the
    // words.
    const QString sendAll = QStringLiteral("Send All was cancelled after %1 of 345 commands: %2.");
    QTest::newRow("send all inside zone 1")
        << all << 10 << sendAll.arg(10).arg("zone 1 was sent in part, the rest not");
    QTest::newRow("send all after zone 1") << all << 28 << sendAll.arg(28).arg("zone 1 was sent, the rest not");
    // Zone 1 takes 28 commands, so 30 lies two commands into zone 2, while 28 in the row before
    // falls exactly on the boundary and names no part as partly sent.
    QTest::newRow("send all inside zone 2")
        << all << 30 << sendAll.arg(30).arg("zone 1 was sent, zone 2 in part, the rest not");
    // Two finished parts are joined by "and"; from the longer rows on, a run such as zones 1 to 8
    // is given as a range.
    QTest::newRow("send all after zone 2") << all << 56 << sendAll.arg(56).arg("zones 1 and 2 were sent, the rest not");
    // The zones end at command 218 and group 1 at 241, so 250 is nine commands into group 2.
    QTest::newRow("send all inside group 2")
        << all << 250 << sendAll.arg(250).arg("zones 1 to 8 and group 1 were sent, group 2 in part, the rest not");
    QTest::newRow("send all after group 4")
        << all << 310 << sendAll.arg(310).arg("zones 1 to 8 and groups 1 to 4 were sent, the rest not");
    QTest::newRow("send all after input 1")
        << all << 312 << sendAll.arg(312).arg("zones 1 to 8, groups 1 to 4 and input 1 were sent, the rest not");
    // The system settings start after command 326, so 344 leaves just one unsent. No later part
    // exists, hence no words about the rest.
    QTest::newRow("send all inside the system")
        << all << 344
        << sendAll.arg(344).arg("zones 1 to 8, groups 1 to 4 and inputs 1 to 8 were sent, the system settings in part");
    // The request comes during command 345 and there is nothing left to stop, so the result is a
    // success without a message.
    QTest::newRow("send all, cancel on the last command") << all << 345 << QString();
    QTest::newRow("all inputs after input 2")
        << Reported(+[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) {
               return Transfers::SendAllInputs(c, d, r);
           })
        << 4
        << QStringLiteral(
               "Send All Inputs was cancelled after 4 of 16 commands: inputs 1 and 2 were sent, the rest not.");
    QTest::newRow("one zone in part") << Reported(+[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) {
        return Transfers::SendOutput(c, d, 2, r);
    }) << 10 << QStringLiteral("Send Output was cancelled after 10 of 27 commands: zone 3 was sent in part.");
    QTest::newRow("the system in part")
        << Reported(+[](CommandChannel &c, const DeviceConfig &d, TransferReport *r) {
               return Transfers::SendSystem(c, d, r);
           })
        << 5
        << QStringLiteral("Send System was cancelled after 5 of 19 commands: the system settings were sent in part.");
    // With 0 the request is made before the send is called, so it must still be in force when the
    // transfer starts.
    QTest::newRow("send all before it starts")
        << all << 0 << QStringLiteral("Send All was cancelled before any command was sent.");
    QTest::newRow("set defaults before it starts")
        << Reported(
               +[](CommandChannel &c, const DeviceConfig &, TransferReport *r) { return Transfers::SetDefaults(c, r); })
        << 0 << QStringLiteral("Set Defaults was cancelled before any command was sent.");
    QTest::newRow("send key before it starts")
        << Reported(+[](CommandChannel &c, const DeviceConfig &, TransferReport *r) {
               return Transfers::SendKey(c, QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("5678"), r);
           })
        << 0 << QStringLiteral("Send Key was cancelled before any command was sent.");
}

// Raises the cancel from inside the port's reply, then checks the count of commands, the time, the
// message and the verdict drawn from the report.
void TestTransfers::cancel()
{
    QFETCH(Reported, send);
    QFETCH(int, cancelAfter);
    QFETCH(QString, message);

    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    // The cancel arrives while the exchange of command `cancelAfter` is under
    // way, as a press of Cancel in the progress dialog would.
    port.Responder = [&](const QByteArray &command) {
        // The command being answered is already in port.Commands here, so the request arrives
        // during exchange number cancelAfter.
        if (port.Commands.size() == cancelAfter)
            channel.RequestCancel();
        // The reply is still given after the request: the command under way is finished, which is
        // why the commands and the received replies both come to cancelAfter.
        return command.toLower();
    };
    if (cancelAfter == 0)
        channel.RequestCancel();
    TransferReport report;
    const Result result = send(channel, DeviceConfig(), &report);

    QCOMPARE(result.Ok, message.isEmpty());
    QCOMPARE(result.Message, message);
    QCOMPARE(port.Commands.size(), cancelAfter);
    QCOMPARE(channel.ReceiveBuffer().size(), cancelAfter);
    // No pause is taken once the cancel is seen.
    const QList<Exchange> exchanges = Exchanges(port);
    // After a cancel on a unit boundary, such as command 28 of Send All, a pause would be due; the
    // clock must stand at the end of that exchange without it. With no command sent the expected
    // time is 0.
    const qint64 end =
        exchanges.isEmpty() ? 0 : exchanges.last().StartMs + CommandChannel::ExchangeBudgetMs(exchanges.last().Framed);
    QCOMPARE(clock.NowMs(), end);

    // The window and qvr1ctl say the same; a cancel on the last command
    // changed nothing, the transfer went through.
    const Outcome::TransferOutcome outcome = Outcome::Judge(report, result);
    // Judge gets the report and the result together and must reach the same verdict and wording as
    // the transfer's own message.
    QCOMPARE(outcome.Kind, message.isEmpty() ? Outcome::Verdict::Taken : Outcome::Verdict::Cancelled);
    if (!message.isEmpty())
        QCOMPARE(outcome.Words, message);
}

// A key is exactly four characters, each from '1' to '8'. The rows try both ends of that range,
// the digits just outside it, and wrong lengths.
void TestTransfers::keyValidation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");

    QTest::newRow("1234") << QStringLiteral("1234") << true;
    QTest::newRow("lowest and highest digit") << QStringLiteral("1888") << true;
    QTest::newRow("all eights") << QStringLiteral("8888") << true;
    QTest::newRow("zero") << QStringLiteral("1230") << false;
    QTest::newRow("nine") << QStringLiteral("9123") << false;
    QTest::newRow("letter") << QStringLiteral("12a4") << false;
    QTest::newRow("blank") << QStringLiteral("12 4") << false;
    QTest::newRow("three") << QStringLiteral("123") << false;
    QTest::newRow("five") << QStringLiteral("12345") << false;
    QTest::newRow("empty") << QString() << false;
    // In ASCII '/' comes just before '0' and ':' just after '9', so this row and the next catch a
    // range test with loose ends.
    QTest::newRow("neighbours of 1 and 8") << QStringLiteral("/123") << false;
    QTest::newRow("colon") << QStringLiteral("123:") << false;
    // Unicode counts these characters as decimal digits and QChar::isDigit accepts them, so a test
    // built on it would let them through; the comparison has to be with '1' to '8' themselves.
    QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF12\uFF13\uFF14") << false;
}

void TestTransfers::keyValidation()
{
    QFETCH(QString, key);
    QFETCH(bool, valid);
    QCOMPARE(InstallerKey::IsValidInstallerKey(key), valid);
}

// The red flags say which of the three fields is marked. A mismatch marks the new key and the
// repeat, while a bad new key marks only itself.
void TestTransfers::keyChecks_data()
{
    QTest::addColumn<QString>("oldKey");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<QString>("repeatKey");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("oldRed");
    QTest::addColumn<bool>("newRed");
    QTest::addColumn<bool>("repeatRed");

    // The messages are compared character by character, line breaks and leading blanks included.
    const QString oldBad = QStringLiteral("Old Key invalid!\n Key must have four characters.\nOnly '1' to '8' allowed");
    const QString newBad = QStringLiteral("New Key invalid!\n Key must have four characters.\nOnly '1' to '8' allowed");
    const QString differ = QStringLiteral("New key and Repeat New \n Do not match.");

    QTest::newRow("all pass") << "1234"
                              << "5678"
                              << "5678" << QStringList() << false << false << false;
    QTest::newRow("short old key") << "123"
                                   << "5678"
                                   << "5678" << QStringList{oldBad} << true << false << false;
    QTest::newRow("repeat differs") << "1234"
                                    << "5678"
                                    << "5677" << QStringList{differ} << false << true << true;
    QTest::newRow("bad new key typed twice") << "1234"
                                             << "5679"
                                             << "5679" << QStringList{newBad} << false << true << false;
    // One failure does not hide the next: messages collect in the order old key, new key,
    // mismatch.
    QTest::newRow("bad new key, repeat differs") << "1234"
                                                 << "567"
                                                 << "5678" << QStringList{newBad, differ} << false << true << true;
    // The repeat "1111" would be a valid key, but it is marked red because it differs from the new
    // one.
    QTest::newRow("everything wrong") << ""
                                      << "0000"
                                      << "1111" << QStringList{oldBad, newBad, differ} << true << true << true;
    // The repeat has no test of its own beyond matching.
    QTest::newRow("bad repeat matching a bad new key") << "1234"
                                                       << "abcd"
                                                       << "abcd" << QStringList{newBad} << false << true << false;
}

void TestTransfers::keyChecks()
{
    QFETCH(QString, oldKey);
    QFETCH(QString, newKey);
    QFETCH(QString, repeatKey);
    QFETCH(QStringList, messages);
    QFETCH(bool, oldRed);
    QFETCH(bool, newRed);
    QFETCH(bool, repeatRed);

    const InstallerKey::KeyCheck check = InstallerKey::CheckKeys(oldKey, newKey, repeatKey);
    QCOMPARE(check.Messages, messages);
    QCOMPARE(check.Passed(), messages.isEmpty());
    QCOMPARE(check.OldKeyRed, oldRed);
    QCOMPARE(check.NewKeyRed, newRed);
    QCOMPARE(check.RepeatKeyRed, repeatRed);
}

// The mixer may echo the command, the keys in it, in its reply: neither the
// log nor the receive buffer nor the message may show them.
void TestTransfers::sendKeyReply_data()
{
    // reply is what the mixer sends and shown is the text that may be kept of it, with a star for
    // each masked digit. In these rows a "!" anywhere in the reply is what makes it a refusal.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<bool>("refused");

    QTest::newRow("accepted") << QByteArray("<sy,k/>") << QByteArray("<sy,k/>") << false;
    QTest::newRow("accepted with an echo") << QByteArray("<sy,k12348765/>") << QByteArray("<sy,k********/>") << false;
    QTest::newRow("refused, echo in capitals")
        << QByteArray("<!ERR SY,K12348765/>") << QByteArray("<!ERR SY,K********/>") << true;
    QTest::newRow("refused, echo in lower case")
        << QByteArray("<sy,k12348765!/>") << QByteArray("<sy,k********!/>") << true;
    // Only three digits of the old key come back here, so masking cannot rely on finding all eight
    // digits in one piece.
    QTest::newRow("refused, echo cut short") << QByteArray("<sy,k123!/>") << QByteArray("<sy,k***!/>") << true;
    QTest::newRow("bare digits") << QByteArray("<!bad key 12348765/>") << QByteArray("<!bad key ********/>") << true;
    // The two keys stand apart, so each has to be masked by itself as well as in the joined form.
    QTest::newRow("keys apart") << QByteArray("<!old=1234 new=8765/>") << QByteArray("<!old=**** new=****/>") << true;
    QTest::newRow("refused, no echo") << QByteArray("<sy,k!/>") << QByteArray("<sy,k!/>") << true;
}

// Follows one key change to the places where its text ends up: the line, the log, the receive
// buffer, the recorded commands and the message.
void TestTransfers::sendKeyReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, shown);
    QFETCH(bool, refused);

    VirtualClock clock;
    ScriptedPort port(clock);
    port.Responder = [reply](const QByteArray &) { return reply; };
    TextLog log;
    CommandChannel channel(port, clock, &log);
    const Result result =
        Transfers::SendKey(channel, QStringLiteral("1234"), QStringLiteral("8765"), QStringLiteral("8765"));

    // The line must carry the real digits, old key first and then the new one. The masking applies
    // to what is kept, not to what is sent.
    QCOMPARE(port.Commands, QByteArrayList{"<SY,K12348765/>"});
    QCOMPARE(log.Text, "<SY,K********/>\n" + shown + '\n');
    QCOMPARE(channel.ReceiveBuffer(), QByteArrayList{shown});
    // The key command is left out of the recorded commands altogether, not masked there.
    QVERIFY(channel.RecordedCommands().isEmpty());
    QCOMPARE(result.Ok, !refused);
    if (refused)
        QCOMPARE(result.Message, "The QVR-1 refused the installer key change.\n" + QString::fromLatin1(shown));
}

// Both keys are valid in themselves and only the repeat has two digits swapped, so the mismatch
// alone must stop the send before anything is written or received.
void TestTransfers::rejectedKeySendsNothing()
{
    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    const Result result =
        Transfers::SendKey(channel, QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("5687"));
    QVERIFY(!result);
    QCOMPARE(result.Message, QStringLiteral("New key and Repeat New \n Do not match."));
    QVERIFY(port.Writes.isEmpty());
    QVERIFY(channel.ReceiveBuffer().isEmpty());
}

void TestTransfers::closedPortIsReported_data()
{
    // The message column holds only the beginning of the text expected, since the test compares
    // with startsWith.
    QTest::addColumn<LineJob>("transfer");
    QTest::addColumn<QString>("message");

    // The job captures this configuration by copy because it runs after this function has
    // returned; a reference would dangle.
    const DeviceConfig config;
    // Zone 3 has 27 commands: three fail to be written, the transfer stops, and the other 24 are
    // reported as not sent.
    QTest::newRow("send output")
        << LineJob([config](CommandChannel &c) { return Transfers::SendOutput(c, config, 2); })
        << QStringLiteral("Send Output did not reach the QVR-1: 3 of 3 commands could not be written to the line, "
                          "and the other 24 were not sent.");
    // A single command never gets to three failures in a row, so the failure has to be reported
    // for one unwritten command too.
    QTest::newRow("set defaults") << LineJob([](CommandChannel &c) { return Transfers::SetDefaults(c); })
                                  << QStringLiteral("Set Defaults did not reach the QVR-1: its command could not be "
                                                    "written to the line.");
    QTest::newRow("send key") << LineJob([](CommandChannel &c) {
        return Transfers::SendKey(c, QStringLiteral("5768"), QStringLiteral("1234"), QStringLiteral("1234"));
    }) << QStringLiteral("Send Key did not reach the QVR-1");
}

// With no port open the commands still go through the channel (logged, an
// empty reply each) until three writes in a row have failed; the transfer
// stops there and must not report that it sent them.
void TestTransfers::closedPortIsReported()
{
    QFETCH(LineJob, transfer);
    QFETCH(QString, message);

    VirtualClock clock;
    ScriptedPort port(clock);
    port.Close();
    CommandChannel channel(port, clock);
    const Result result = transfer(channel);
    QVERIFY(!result);
    QVERIFY2(result.Message.startsWith(message), qPrintable(result.Message));
    QVERIFY(port.Writes.isEmpty());
    // An unwritten command still leaves an entry in the receive buffer, so the two counts match: 3
    // for the zone and 1 for each single command.
    QCOMPARE(channel.UnwrittenCommands(), int(channel.ReceiveBuffer().size()));

    // Once the port is open again the same transfer goes through.
    QVERIFY(port.Open(1));
    // The same channel is used again, so failures counted in the first attempt must not stop the
    // second.
    QVERIFY(transfer(channel));
}

// The three replies to the second command are its own echo, the echo of the command before it, and
// silence. Only the middle one counts as stray and leaves the state in doubt.
void TestTransfers::strayOnlyLeavesTheMixerInDoubt_data()
{
    QTest::addColumn<QByteArray>("secondReply");
    QTest::addColumn<int>("strayOnly");
    QTest::addColumn<bool>("unsettled");
    QTest::newRow("its own answer") << QByteArray("<z2.mu,l8/>") << 0 << false;
    QTest::newRow("the echo before") << QByteArray("<z1.mu,l7/>") << 1 << true;
    QTest::newRow("nothing") << QByteArray() << 0 << false;
}

// A command in whose time only another command's answer came is counted,
// and leaves the mixer not known to be the same; plain silence among
// answers does not.
void TestTransfers::strayOnlyLeavesTheMixerInDoubt()
{
    QFETCH(QByteArray, secondReply);
    QFETCH(int, strayOnly);
    QFETCH(bool, unsettled);
    VirtualClock clock;
    ScriptedPort port(clock);
    port.Responder = [&secondReply](const QByteArray &command) {
        // The first and third commands are always echoed, so whatever differs between rows comes
        // from the second alone.
        return command == "<Z2.MU,L8/>" ? secondReply : command.toLower();
    };
    CommandChannel channel(port, clock);
    for (const QByteArray body : {"Z1.MU,L7", "Z2.MU,L8", "Z3.MU,L9"})
        channel.SendCommand(body, ModeSend);
    channel.Settle();
    TransferReport report;
    // The report needs one unit in place before the next line passes Units[0] to be filled in.
    report.Units = {UnitReport{}};
    // The range runs from the first exchange to the channel's current count, so all three commands
    // fall into the one unit.
    CountExchanges(channel, 0, channel.ExchangeCount(), report.Units[0]);
    // A stray reply is not an answer: the count is 2 for it just as for silence, and StrayOnly is
    // what tells the two apart.
    QCOMPARE(report.Answered(), secondReply == "<z2.mu,l8/>" ? 3 : 2);
    QCOMPARE(report.StrayOnly(), strayOnly);
    QCOMPARE(SameMixer::Unsettled(report), unsettled);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class definition it refers to.
QVR_TEST_GUILESS_MAIN(TestTransfers)
#include "tst_transfers.moc"
