#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "DeviceConfig.h"
#include "MixerSimulator.h"
#include "MixerState.h"
#include "Outcome.h"
#include "ProgramLine.h"
#include "ReadBack.h"
#include "SilentPort.h"
#include "SimulatedLine.h"
#include "SimulatorLine.h"
#include "TransferReport.h"
#include "Transfers.h"

// Replies that come after the read of their command has ended, so each
// lands at the start of the next command's read, through the line worker
// in virtual time. A short command's read ends 200 ms after it was sent
// (the 100 ms wait and the 100 ms read) and the next one's 200 ms later, so
// the simulator answers 300 ms late, between the two. The receive buffer
// keeps what each read returned, shifted by one; every frame still counts
// for the command it answers, the last one too: the line settles for it.
class TestLineLate : public QObject
{
    Q_OBJECT

private slots:
    void versionSettlesForItsFrame();
    void sendCountsEveryLateAnswer();
    void lateRefusalIsItsCommands();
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

SimulatorOptions Late(int ms = LateMs)
{
    SimulatorOptions options;
    options.ReplyDelayMs = ms;
    return options;
}

} // namespace

void TestLineLate::versionSettlesForItsFrame()
{
    SimulatedLine sim(Late());
    ProgramLine line(sim.TakeWorker());

    DeviceConfig config;
    const Result asked = line.Run([&](CommandChannel &c) { return ReadBack::QueryVersion(c, config); });
    QVERIFY2(asked.Ok, qPrintable(asked.Message));
    QCOMPARE(config.System.DeviceVersion, QByteArray("1.05"));
    // The read itself found nothing; the log shows the frame where it came.
    QCOMPARE(line.ReceiveBuffer(), QByteArrayList{QByteArray()});
    bool logged = false;
    for (const ProgramLine::LogLine &logLine : line.Log())
        logged = logged || logLine.Text == "<sy,vq=sw:1.05/>";
    QVERIFY(logged);
}

void TestLineLate::sendCountsEveryLateAnswer()
{
    SimulatedLine sim(Late());
    ProgramLine line(sim.TakeWorker());

    const DeviceConfig config = Edited();
    TransferReport report;
    const Result sent = line.Run([&](CommandChannel &c) { return Transfers::SendInput(c, config, 0, &report); });
    QVERIFY2(sent.Ok, qPrintable(sent.Message));
    QCOMPARE(report.Sent(), 2);
    QCOMPARE(report.Answered(), 2);
    QCOMPARE(Outcome::Judge(report, sent).Words, QStringLiteral("Input 1 sent: 2 commands, all answered."));

    VirtualClock clock;
    SilentPort nowhere(clock);
    CommandChannel recorder(nowhere, clock);
    QVERIFY(Commands::SendInputCommands(recorder, config, 0, ModeRecord).Ok);
    const QByteArrayList commands = recorder.RecordedCommands();
    QCOMPARE(commands.size(), 2);
    // The mixer acknowledges a write with its body in lower case.
    QCOMPARE(line.ReceiveBuffer(), (QByteArrayList{QByteArray(), commands.at(0).toLower()}));
}

// Late replies and one refusal among them: the refusal is the refused
// command's, not its neighbour's, so the mixer state keeps that setting
// unknown and believes the other.
void TestLineLate::lateRefusalIsItsCommands()
{
    SimulatorOptions options = Late(250);
    options.RefusePrefixes = {"Z2.MU,L"};
    VirtualClock clock;
    MixerSimulator mixer(options);
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);

    DeviceConfig held;
    MixerState known;
    known.Assume(held);
    DeviceConfig edited = held;
    edited.Outputs[0].Level = 20;
    edited.Outputs[1].Level = 30;
    TransferReport report;
    const Result sent = Transfers::SendChanges(channel, edited, known, &report);
    QVERIFY(sent.Ok);
    QCOMPARE(report.Sent(), 2);
    QCOMPARE(report.Refused(), 1);
    QCOMPARE(report.RefusedCommands(), QByteArrayList{"<Z2.MU,L30/>"});
    QCOMPARE(report.Unanswered(), 0);
    QCOMPARE(Outcome::Judge(report, sent).Kind, Outcome::Verdict::Refused);
    known.SendEnded(report, edited);
    QVERIFY(!known.Differs(edited, ConfigPart::Output(0)));
    QVERIFY(!known.IsKnown(ConfigPart::Output(1)));
    QCOMPARE(known.Changes(edited, ConfigPart::Output(1)).size(), 1);
}

QVR_TEST_GUILESS_MAIN(TestLineLate)
#include "tst_line_late.moc"
