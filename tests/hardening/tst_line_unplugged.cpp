#include <memory>

#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "DeviceConfig.h"
#include "MixerSimulator.h"
#include "Outcome.h"
#include "ProgramLine.h"
#include "PullablePort.h"
#include "ReadBack.h"
#include "SimulatedLine.h"
#include "SimulatorLine.h"
#include "TransferReport.h"
#include "Transfers.h"

// The adapter pulled out in the middle of a job, in virtual time: the cable
// between the line worker and the simulated mixer goes dead just after an
// exchange. tst_line_unplugged_pty pulls it over a pseudo-terminal.
class TestLineUnplugged : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendStopsAtTheLoss();
    void pulledAnywhere_data();
    void pulledAnywhere();

private:
    void ProveUsableAgain();

    std::unique_ptr<SimulatedLine> m_sim;
    std::unique_ptr<ProgramLine> m_line;
};

namespace {

constexpr int UnplugAfter = 5;

DeviceConfig Edited()
{
    DeviceConfig config;
    config.Outputs[0].Name = "Reception";
    config.Outputs[0].Level = 20;
    config.Groups[1].Members = 0x15;
    config.System.EMLevel = 12;
    return config;
}

} // namespace

void TestLineUnplugged::init()
{
    m_sim = std::make_unique<SimulatedLine>();
    m_sim->Cable->PullAfter = UnplugAfter;
    m_line = std::make_unique<ProgramLine>(m_sim->TakeWorker());
}

void TestLineUnplugged::cleanup()
{
    m_line.reset();
    m_sim.reset();
}

// With the adapter gone the port does not open; plugged in again it opens,
// and the same line worker reaches the mixer as before.
void TestLineUnplugged::ProveUsableAgain()
{
    const auto open = [](CommandChannel &c) {
        return c.Port().Open(1) ? Result::Success() : Result::Failure(c.Port().OpenError());
    };
    QVERIFY(!m_line->Run(open).Ok);
    m_sim->Cable->PutBack();
    QVERIFY(m_line->Run(open).Ok);
    DeviceConfig config;
    const Result version = m_line->Run([&](CommandChannel &c) { return ReadBack::QueryVersion(c, config); });
    QVERIFY2(version.Ok, qPrintable(version.Message));
    QCOMPARE(config.System.DeviceVersion, QByteArray("1.05"));
}

// The adapter goes during zone 1: the send stops at once, says where and
// what had reached the mixer, and nothing waits for ever.
void TestLineUnplugged::sendStopsAtTheLoss()
{
    const DeviceConfig config = Edited();
    TransferReport report;
    const Result sent = m_line->Run([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0, &report); });

    const QByteArrayList replies = m_line->ReceiveBuffer();
    const Transfers::TransferPlan plan =
        Transfers::Plan([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });
    QVERIFY(!sent.Ok);
    // The last command out had its answer: the loss is at the next one.
    const QByteArray firstUnanswered =
        CommandChannel::Frame(Commands::Bodies(Commands::OutputUnits(config, 0)).at(UnplugAfter));
    QCOMPARE(sent.Message, QStringLiteral("The line to the QVR-1 was lost at command %1 of %2 (%3) on the port: zone 1 "
                                          "was sent in part.")
                               .arg(UnplugAfter + 1)
                               .arg(plan.Commands)
                               .arg(QString::fromLatin1(firstUnanswered)));
    QVERIFY(report.Lost);
    QCOMPARE(Outcome::Judge(report, sent).Kind, Outcome::Verdict::Lost);
    QCOMPARE(replies.size(), UnplugAfter);
    for (const QByteArray &reply : replies)
        QVERIFY(!reply.isEmpty());
    QCOMPARE(m_sim->Mixer.FramesReceived(), UnplugAfter);
    ProveUsableAgain();
}

void TestLineUnplugged::pulledAnywhere_data()
{
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<int>("pullAfter");
    QTest::addColumn<bool>("reportsGone");
    for (int after : {1, 100, 240, 330, 344})
        QTest::addRow("Send All, pulled after %d", after) << false << after << true;
    for (int after : {1, 100, 330})
        QTest::addRow("Send All, dead after %d, no word from the driver", after) << false << after << false;
    for (int after : {1, 2, 120, 228, 234, 235})
        QTest::addRow("read-back, pulled after %d", after) << true << after << true;
    QTest::addRow("read-back, dead after 120, no word from the driver") << true << 120 << false;
}

// Wherever the line goes, Send All stops within a second of the loss (at
// once when the port tells, after three failed writes when it does not),
// and a read-back ends with the configuration it started from.
void TestLineUnplugged::pulledAnywhere()
{
    QFETCH(bool, readBack);
    QFETCH(int, pullAfter);
    QFETCH(bool, reportsGone);

    VirtualClock clock;
    MixerSimulator mixer;
    PullablePort port(std::make_unique<SimulatorLine>(mixer, clock));
    port.PullAfter = pullAfter;
    port.ReportsGone = reportsGone;
    CommandChannel channel(port, clock);
    int exchanges = 0;
    qint64 pulledAtMs = -1;
    channel.SetExchangeObserver([&](const QByteArray &) {
        if (++exchanges == pullAfter)
            pulledAtMs = clock.NowMs();
    });
    DeviceConfig config = Edited();
    const int tries = reportsGone ? 0 : CommandChannel::FailedWritesForLoss;

    if (!readBack) {
        const Transfers::TransferPlan plan =
            Transfers::Plan([&](CommandChannel &c) { return Transfers::SendAll(c, config); });
        const Result sent = Transfers::SendAll(channel, config);
        QVERIFY(!sent.Ok);
        // Named by the first command that got no answer, however the loss
        // showed.
        QVERIFY2(sent.Message.startsWith(QStringLiteral("The line to the QVR-1 was lost at command %1 of %2 (")
                                             .arg(pullAfter + 1)
                                             .arg(plan.Commands)),
                 qPrintable(sent.Message));
        QCOMPARE(exchanges, pullAfter + tries);
        QCOMPARE(mixer.FramesReceived(), pullAfter);
        QVERIFY2(clock.NowMs() - pulledAtMs < 1000, qPrintable(QString::number(clock.NowMs() - pulledAtMs)));
        return;
    }
    const ReadBack::ReadAllResult outcome = ReadBack::ReadAll(channel, config);
    QVERIFY(!outcome.Status.Ok);
    QVERIFY(outcome.Lost);
    QVERIFY2(outcome.Status.Message.contains(QStringLiteral("the line to the QVR-1 was lost")),
             qPrintable(outcome.Status.Message));
    DeviceConfig expected = Edited();
    expected.System.DeviceVersion = "1.05";
    QCOMPARE(config, expected);
    QCOMPARE(exchanges, pullAfter + tries);
    QVERIFY2(clock.NowMs() - pulledAtMs < 1000, qPrintable(QString::number(clock.NowMs() - pulledAtMs)));
}

QVR_TEST_GUILESS_MAIN(TestLineUnplugged)
#include "tst_line_unplugged.moc"
