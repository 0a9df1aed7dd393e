#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "MixerSimulator.h"
#include "Outcome.h"
#include "ProgramLine.h"
#include "ReadBack.h"
#include "SimulatedLine.h"
#include "SimulatorLine.h"
#include "TransferReport.h"
#include "Transfers.h"

// Replies of 80 bytes, longer than the 64 that one read takes: the rest of
// each reply is found at the start of the next command's read, and the
// channel puts the frame together again for the command it answers. In
// virtual time, through the line worker and on a bare channel.
class TestLineLong : public QObject
{
    Q_OBJECT

private slots:
    void restOfReplyStartsTheNextRead();
    void refusalBeyondByte64IsRefused();
};

void TestLineLong::restOfReplyStartsTheNextRead()
{
    SimulatorOptions longReplies;
    longReplies.LongReplies = true;
    SimulatedLine sim(longReplies);
    ProgramLine line(sim.TakeWorker());

    // The version sits in the first 64 bytes, so it is still read.
    DeviceConfig config;
    const Result version = line.Run([&](CommandChannel &c) { return ReadBack::QueryVersion(c, config); });
    QVERIFY2(version.Ok, qPrintable(version.Message));
    QCOMPARE(config.System.DeviceVersion, QByteArray("1.05"));
    QByteArray level;
    (void)line.Run([&](CommandChannel &c) { // asking cannot fail; the reply is checked
        level = ReadBack::AskDevice(c, "Z1.MU,LQ");
        return Result::Success();
    });
    const Result sent = line.Run([&](CommandChannel &c) { return Transfers::SendInput(c, config, 1); });
    QVERIFY2(sent.Ok, qPrintable(sent.Message));

    const QByteArrayList replies = line.ReceiveBuffer();
    QCOMPARE(replies.size(), 4);
    for (const QByteArray &reply : replies)
        QCOMPARE(reply.size(), qsizetype(LinePort::ReadSize));
    QCOMPARE(replies.at(0), QByteArray("<sy,vq=sw:1.05").leftJustified(LinePort::ReadSize, ' '));
    // The query's own frame, whole, from the end of one read and the next.
    QCOMPARE(level, "<z1.mu,lq61" + QByteArray(67, ' ') + "/>");
    // The query settled for the rest of its frame, so the send's first read
    // begins with its own answer.
    QVERIFY2(replies.at(2).startsWith("<l2,"), replies.at(2).constData());
}

// A refusal whose "!" lies beyond the 64 bytes of the first read is still
// the refused command's, and the outcome says so.
void TestLineLong::refusalBeyondByte64IsRefused()
{
    VirtualClock clock;
    MixerSimulator mixer;
    mixer.Options().LongRefusals = true;
    mixer.Options().RefusePrefixes = {"Z1.MU,L"};
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);
    const DeviceConfig config;
    TransferReport report;
    const Result sent = Transfers::SendOutput(channel, config, 0, &report);

    QVERIFY(!channel.ReceiveBuffer().isEmpty());
    QCOMPARE(report.Refused(), 1);
    QCOMPARE(report.Answered(), report.Sent() - 1);
    QCOMPARE(report.RefusedCommands(), QByteArrayList{"<Z1.MU,L61/>"});
    QCOMPARE(Outcome::Judge(report, sent).Kind, Outcome::Verdict::Refused);
}

QVR_TEST_GUILESS_MAIN(TestLineLong)
#include "tst_line_long.moc"
