#include <memory>

#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "MixerSimulator.h"
#include "ProgramLine.h"
#include "PullablePort.h"
#include "ReadBack.h"
#include "SimulatedLine.h"
#include "SimulatorLine.h"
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

    void sendRunsToItsEnd();
    void readBackEndsWithConfigUnchanged();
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

// Writes go nowhere after the pull; the zone's commands are all still
// tried, the send ends, nothing waits for ever, and it reports the commands
// that never left.
void TestLineUnplugged::sendRunsToItsEnd()
{
    const DeviceConfig config = Edited();
    const Result sent = m_line->Run([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });

    const QByteArrayList replies = m_line->ReceiveBuffer();
    const Transfers::TransferPlan plan =
        Transfers::Plan([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });
    QVERIFY(!sent.Ok);
    QVERIFY2(sent.Message.contains(QStringLiteral("%1 of %2 commands could not be written")
                                       .arg(plan.Commands - UnplugAfter)
                                       .arg(plan.Commands)),
             qPrintable(sent.Message));
    QCOMPARE(replies.size(), plan.Commands);
    // The mixer answered until the pull, and nothing came after it.
    for (int i = 0; i < replies.size(); ++i)
        QVERIFY2(replies.at(i).isEmpty() == (i >= UnplugAfter), qPrintable(QString::number(i)));
    QCOMPARE(m_sim->Mixer.FramesReceived(), UnplugAfter);
    ProveUsableAgain();
}

// Pulled while zone 1 is being read: the read-back ends with the
// configuration untouched, apart from the version the mixer did report.
void TestLineUnplugged::readBackEndsWithConfigUnchanged()
{
    DeviceConfig config = Edited();
    ReadBack::ReadAllResult outcome;
    // The job's result is outcome.Status, checked below.
    (void)m_line->Run([&](CommandChannel &c) {
        outcome = ReadBack::ReadAll(c, config);
        return outcome.Status;
    });

    // Every query after the pull comes back empty, so the read-back goes on
    // to the emergency query, whose empty level is the first number it must
    // have, as with a mixer that has stopped answering.
    QVERIFY(!outcome.Status.Ok);
    QVERIFY(!outcome.Cancelled);
    QVERIFY2(outcome.Status.Message.contains(QStringLiteral("SY.EM,Q")), qPrintable(outcome.Status.Message));
    QVERIFY(outcome.VersionWarning.isEmpty());
    DeviceConfig expected = Edited();
    expected.System.DeviceVersion = "1.05";
    QCOMPARE(config, expected);
    ProveUsableAgain();
}

void TestLineUnplugged::pulledAnywhere_data()
{
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<int>("pullAfter");
    for (int after : {1, 100, 240, 330, 344})
        QTest::addRow("Send All, pulled after %d", after) << false << after;
    for (int after : {1, 2, 120, 228, 234, 235})
        QTest::addRow("read-back, pulled after %d", after) << true << after;
}

// A whole Send All still tries every command and ends well; a whole
// read-back ends with the configuration it started from.
void TestLineUnplugged::pulledAnywhere()
{
    QFETCH(bool, readBack);
    QFETCH(int, pullAfter);

    VirtualClock clock;
    MixerSimulator mixer;
    PullablePort port(std::make_unique<SimulatorLine>(mixer, clock));
    port.PullAfter = pullAfter;
    CommandChannel channel(port, clock);
    int exchanges = 0;
    channel.SetExchangeObserver([&](const QByteArray &) { ++exchanges; });
    DeviceConfig config = Edited();

    if (!readBack) {
        const Transfers::TransferPlan plan =
            Transfers::Plan([&](CommandChannel &c) { return Transfers::SendAll(c, config); });
        const Result sent = Transfers::SendAll(channel, config);
        QVERIFY(!sent.Ok);
        QVERIFY2(sent.Message.contains(QStringLiteral("%1 of %2 commands could not be written")
                                           .arg(plan.Commands - pullAfter)
                                           .arg(plan.Commands)),
                 qPrintable(sent.Message));
        QCOMPARE(exchanges, plan.Commands);
        QCOMPARE(mixer.FramesReceived(), pullAfter);
        return;
    }
    const ReadBack::ReadAllResult outcome = ReadBack::ReadAll(channel, config);
    // Pulled after the emergency query, only the gate queries are left:
    // unanswered they read as gates off, and the read-back is complete.
    if (pullAfter >= ReadBack::CurrentDeviceCommands - MicCount) {
        QVERIFY2(outcome.Status.Ok, qPrintable(outcome.Status.Message));
        QCOMPARE(config.System.MicGates, 0);
        return;
    }
    QVERIFY(!outcome.Status.Ok);
    QVERIFY2(outcome.Status.Message.contains(QStringLiteral("unchanged")), qPrintable(outcome.Status.Message));
    DeviceConfig expected = Edited();
    expected.System.DeviceVersion = "1.05";
    QCOMPARE(config, expected);
    QVERIFY(exchanges <= ReadBack::CurrentDeviceCommands);
}

QTEST_GUILESS_MAIN(TestLineUnplugged)
#include "tst_line_unplugged.moc"
