#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "MixerSamples.h"
#include "MixerSimulator.h"
#include "ReadBack.h"
#include "SimulatedChannel.h"
#include "TransferReport.h"
#include "Transfers.h"

Q_DECLARE_METATYPE(SimulatorOptions)

// The fast line in virtual time against the simulated mixer: where a read
// ends, what it keeps, and whole transfers that end as the described line's
// do, only sooner.
class TestFastLine : public QObject
{
    Q_OBJECT

private slots:
    void readEndsWithTheFrame_data();
    void readEndsWithTheFrame();
    void wholeTransfersHoldTheSameSettings();
    void replyAtLineSpeed();
    void strayDoesNotEndARead();
};

void TestFastLine::readEndsWithTheFrame_data()
{
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<qint64>("exchangeMs");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<ExchangeResult>("result");

    const QByteArray version = "<sy,vq=sw:1.05/>";
    SimulatorOptions prompt;
    SimulatorOptions late;
    late.ReplyDelayMs = 150;
    SimulatorOptions tooLate;
    tooLate.ReplyDelayMs = 250;
    SimulatorOptions longer;
    longer.LongReplies = true;
    SimulatorOptions cut;
    cut.CutReplies = 10;
    SimulatorOptions refusing;
    refusing.RefusePrefixes = {"SY,VQ"};

    // The wait before the read stays; a reply already there ends the read
    // at once, one that comes during the read ends it when its "/>" comes.
    QTest::newRow("prompt, described") << prompt << false << qint64(200) << version << ExchangeResult::Answered;
    QTest::newRow("prompt, fast") << prompt << true << qint64(100) << version << ExchangeResult::Answered;
    QTest::newRow("in the read, described") << late << false << qint64(200) << version << ExchangeResult::Answered;
    QTest::newRow("in the read, fast") << late << true << qint64(150) << version << ExchangeResult::Answered;
    // A refusal is a frame too: it ends the read.
    QTest::newRow("refusal, fast") << refusing << true << qint64(100) << QByteArray("<sy,vq!/>")
                                   << ExchangeResult::Refused;
    // Nothing in the 100 ms: the read lasts them all, the late frame still
    // counts once the channel settles.
    QTest::newRow("after the read, fast") << tooLate << true << qint64(200) << QByteArray() << ExchangeResult::Answered;
    // 64 bytes end a read before its frame has ended, on either line.
    QTest::newRow("longer than a read, fast")
        << longer << true << qint64(100) << QByteArray("<sy,vq=sw:1.05").leftJustified(64, ' ')
        << ExchangeResult::Answered;
    // No "/>" ever comes: the read waits its whole time.
    QTest::newRow("cut, fast") << cut << true << qint64(200) << version.left(10) << ExchangeResult::Garbled;
}

void TestFastLine::readEndsWithTheFrame()
{
    QFETCH(SimulatorOptions, options);
    QFETCH(bool, fast);
    QFETCH(qint64, exchangeMs);
    QFETCH(QByteArray, entry);
    QFETCH(ExchangeResult, result);

    SimulatedChannel line{DeviceConfig()};
    line.mixer.Options() = options;
    line.channel.SetFastLine(fast);
    line.channel.SendCommand(ReadBack::VersionQuery, ModeSend);
    QCOMPARE(line.clock.NowMs(), exchangeMs);
    // What the read brought goes to the receive buffer as it came.
    QCOMPARE(line.channel.ReceiveBuffer(), QByteArrayList{entry});
    line.channel.Settle();
    QCOMPARE(line.channel.ExchangeAt(0).Result, result);
}

void TestFastLine::wholeTransfersHoldTheSameSettings()
{
    const DeviceConfig sent = InstalledSample();
    SimulatedChannel described{DeviceConfig()};
    SimulatedChannel fast{DeviceConfig()};
    fast.channel.SetFastLine(true);

    const Transfers::TransferPlan plan =
        Transfers::Plan([&sent](CommandChannel &c) { return Transfers::SendAll(c, sent); });
    const Transfers::TransferPlan fastPlan =
        Transfers::Plan([&sent](CommandChannel &c) { return Transfers::SendAll(c, sent); }, true);
    QCOMPARE(fastPlan.Commands, plan.Commands);
    // Each exchange's read counts nothing on the fast line.
    QCOMPARE(fastPlan.BudgetMs, plan.BudgetMs - plan.Commands * LinePort::ReadTimeoutMs);

    for (SimulatedChannel *line : {&described, &fast}) {
        TransferReport report;
        QVERIFY(Transfers::SendAll(line->channel, sent, ModeSend, &report));
        QCOMPARE(report.Answered(), plan.Commands);
    }
    QCOMPARE(described.clock.NowMs(), plan.BudgetMs);
    QCOMPARE(fast.clock.NowMs(), fastPlan.BudgetMs);
    QCOMPARE(fast.mixer.Config(), described.mixer.Config());

    // The same read of both, in a little over half the time.
    DeviceConfig readDescribed;
    DeviceConfig readFast;
    const qint64 describedStart = described.clock.NowMs();
    const qint64 fastStart = fast.clock.NowMs();
    const ReadBack::ReadAllResult one = ReadBack::ReadAll(described.channel, readDescribed);
    const ReadBack::ReadAllResult other = ReadBack::ReadAll(fast.channel, readFast);
    QVERIFY2(one.Status, qPrintable(one.Status.Message));
    QVERIFY2(other.Status, qPrintable(other.Status.Message));
    QVERIFY(other.NotRead.isEmpty());
    QCOMPARE(other.Report.Answered(), one.Report.Answered());
    QCOMPARE(readFast, readDescribed);
    const qint64 describedMs = described.clock.NowMs() - describedStart;
    const qint64 fastMs = fast.clock.NowMs() - fastStart;
    QCOMPARE(fastMs, describedMs - one.Report.Sent() * LinePort::ReadTimeoutMs);
}

// At 9600 baud a reply takes about a millisecond a character: a fast read
// ends when its last character has come, not before.
void TestFastLine::replyAtLineSpeed()
{
    SimulatedChannel line{DeviceConfig()};
    line.mixer.Options().LineSpeed = true;
    line.mixer.Options().ReplyDelayMs = 95;
    line.channel.SetFastLine(true);
    line.channel.SendCommand(ReadBack::VersionQuery, ModeSend);
    const QByteArray version = "<sy,vq=sw:1.05/>";
    QCOMPARE(line.channel.ReceiveBuffer(), QByteArrayList{version});
    // 16 characters from 95 ms on, at 960 a second: 16.7 ms.
    QCOMPARE(line.clock.NowMs(), qint64(95 + 17));
    QCOMPARE(line.channel.ExchangeAt(0).Result, ExchangeResult::Answered);

    // Without the fast line the same reply is read whole at 200 ms.
    SimulatedChannel described{DeviceConfig()};
    described.mixer.Options() = line.mixer.Options();
    described.channel.SendCommand(ReadBack::VersionQuery, ModeSend);
    QCOMPARE(described.clock.NowMs(), qint64(200));
    QCOMPARE(described.channel.ReceiveBuffer(), QByteArrayList{version});
}

// A copy of a frame that has already answered its command is a stray: it
// does not end the read of the next command, whose own frame comes later in
// that read.
void TestFastLine::strayDoesNotEndARead()
{
    SimulatedChannel line{DeviceConfig()};
    // Each reply 110 ms after its command, and again 90 ms after that.
    line.mixer.Options().ReplyDelayMs = 110;
    line.mixer.Options().RepeatAfterMs = 90;
    line.channel.SetFastLine(true);
    MixerSimulator witness;
    const QByteArray version = witness.Execute(ReadBack::VersionQuery);
    const QByteArray level = witness.Execute("Z1.MU,LQ");

    // The version's read ends with its frame at 110 ms; the level goes then.
    line.channel.SendCommand(ReadBack::VersionQuery, ModeSend);
    QCOMPARE(line.clock.NowMs(), qint64(110));
    QCOMPARE(line.channel.ReceiveBuffer().last(), version);
    // Its read begins at 210 ms with the version's copy (200 ms) there
    // already, and ends with the level's own frame at 220 ms.
    line.channel.SendCommand("Z1.MU,LQ", ModeSend);
    QCOMPARE(line.clock.NowMs(), qint64(220));
    QCOMPARE(line.channel.ReceiveBuffer().last(), version + level);
    line.channel.Settle();
    QCOMPARE(line.channel.ExchangeAt(0).Result, ExchangeResult::Answered);
    QCOMPARE(line.channel.ExchangeAt(1).Result, ExchangeResult::Answered);
    QCOMPARE(line.channel.ExchangeAt(1).Frame, level);
}

QVR_TEST_GUILESS_MAIN(TestFastLine)
#include "tst_fastline.moc"
