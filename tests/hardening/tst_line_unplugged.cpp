#include <algorithm>
#include <atomic>

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "ConfigPages.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MixerSimulator.h"
#include "PortNames.h"
#include "ProgramLine.h"
#include "ReadBack.h"
#include "SimulatorLine.h"
#include "SimulatorProcess.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "Transfers.h"
#include "MessageBoxCatcher.h"

// The adapter pulled out in the middle of a job: the simulator, which holds
// the far end of the pseudo-terminal, is killed from inside an exchange.
class TestLineUnplugged : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendRunsToItsEnd();
    void readBackEndsWithConfigUnchanged();
    void pulledAnywhereInVirtualTime_data();
    void pulledAnywhereInVirtualTime();
    void windowSendEndsAndReopenTells();

private:
    void ProveUsableAgain();

    std::unique_ptr<SimulatorProcess> m_sim;
    std::unique_ptr<ProgramLine> m_line;
};

namespace {

constexpr int UnplugAfter = 5;

// The simulator on a line that can be pulled out: from then on writes go
// nowhere and reads find nothing at once, as SerialCom does on a device
// that has gone.
class PullableLine final : public LinePort
{
public:
    PullableLine(MixerSimulator &mixer, Clock &clock)
        : m_line(mixer, clock)
    {
    }
    void Pull() { m_pulled = true; }

    bool Open(int port) override { return !m_pulled && m_line.Open(port); }
    void Close() override { m_line.Close(); }
    bool IsOpen() const override { return m_line.IsOpen(); }
    qint64 Write(const QByteArray &bytes) override { return m_pulled ? 0 : m_line.Write(bytes); }
    QByteArray Read() override { return m_pulled ? QByteArray() : m_line.Read(); }

private:
    SimulatorLine m_line;
    bool m_pulled = false;
};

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
    m_sim = std::make_unique<SimulatorProcess>(QStringList());
    QVERIFY(m_sim->IsReady());
    m_line = std::make_unique<ProgramLine>();
    QVERIFY(m_line->Open(m_sim->Device()));
    m_line->OnExchange([this](int done) {
        if (done == UnplugAfter)
            m_sim->Kill();
    });
}

void TestLineUnplugged::cleanup()
{
    m_line.reset();
    m_sim.reset();
}

// With the far end gone the open port cannot reach it again; a mixer on a
// new line can be opened and answers.
void TestLineUnplugged::ProveUsableAgain()
{
    m_line->OnExchange({});
    QVERIFY(m_sim->WaitGone());
    SimulatorProcess replugged{QStringList()};
    QVERIFY(replugged.IsReady());
    QVERIFY(m_line->Open(replugged.Device()));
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
    QElapsedTimer timer;
    timer.start();
    const Result sent = m_line->Run([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });
    qInfo("Send Output with the line pulled after %d commands took %lld ms", UnplugAfter, timer.elapsed());

    const QByteArrayList replies = m_line->ReceiveBuffer();
    const Transfers::TransferPlan plan =
        Transfers::Plan([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });
    // The simulator dies a moment after the kill, so a command or two more
    // may still reach the line's buffer.
    QVERIFY(!sent.Ok);
    QVERIFY2(sent.Message.contains(QStringLiteral(" of %1 commands could not be written").arg(plan.Commands)),
             qPrintable(sent.Message));
    QCOMPARE(replies.size(), plan.Commands);
    // The mixer was there before the pull.
    QVERIFY(std::any_of(replies.cbegin(), replies.cbegin() + UnplugAfter,
                        [](const QByteArray &reply) { return !reply.isEmpty(); }));
    for (int i = UnplugAfter; i < replies.size(); ++i)
        QVERIFY2(replies.at(i).isEmpty(), qPrintable(QString::number(i)));
    ProveUsableAgain();
}

// Pulled while zone 1 is being read: the read-back ends with the
// configuration untouched, apart from the version the mixer did report.
void TestLineUnplugged::readBackEndsWithConfigUnchanged()
{
    DeviceConfig config = Edited();
    ReadBack::ReadAllResult outcome;
    QElapsedTimer timer;
    timer.start();
    // The job's result is outcome.Status, checked below.
    (void)m_line->Run([&](CommandChannel &c) {
        outcome = ReadBack::ReadAll(c, config);
        return outcome.Status;
    });
    qInfo("Read-back with the line pulled after %d queries took %lld ms", UnplugAfter, timer.elapsed());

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

void TestLineUnplugged::pulledAnywhereInVirtualTime_data()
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
void TestLineUnplugged::pulledAnywhereInVirtualTime()
{
    QFETCH(bool, readBack);
    QFETCH(int, pullAfter);

    VirtualClock clock;
    MixerSimulator mixer;
    PullableLine port(mixer, clock);
    CommandChannel channel(port, clock);
    int exchanges = 0;
    channel.SetExchangeObserver([&](const QByteArray &) {
        if (++exchanges == pullAfter)
            port.Pull();
    });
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

// The same pull under the window's Send Output: the send ends, the window
// is enabled again, and the installer learns of the lost adapter as soon
// as the port is picked again.
void TestLineUnplugged::windowSendEndsAndReopenTells()
{
    m_line.reset();
    SetPortDevice(1, m_sim->Device());
    TLogoAppForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::atomic<int> exchanges{0};
    QObject::connect(&window.Worker(), &LineWorker::Progress, &window.Worker(), [this, &exchanges](int done) {
        ++exchanges;
        if (done == UnplugAfter)
            m_sim->Kill();
    }, Qt::DirectConnection);
    window.Config() = Edited();
    const DeviceConfig config = window.Config();

    MessageBoxCatcher catcher;
    window.Pages().findChild<QPushButton *>(QStringLiteral("SendOutputButton"))->click();
    const Transfers::TransferPlan plan =
        Transfers::Plan([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });
    QTRY_VERIFY_WITH_TIMEOUT(!window.Transfer().IsRunning(), 20000);
    QCOMPARE(exchanges.load(), plan.Commands);
    QVERIFY(window.isEnabled());
    QCOMPARE(window.Config(), config);
    QTRY_COMPARE(catcher.Texts.size(), 1);
    QVERIFY2(catcher.Texts.first().contains(QStringLiteral("did not reach the QVR-1")), qPrintable(catcher.Texts.first()));

    QVERIFY(m_sim->WaitGone());
    window.findChild<QAction *>(QStringLiteral("Com1MenuItem"))->trigger();
    QTRY_COMPARE(catcher.Texts.size(), 2);
    QCOMPARE(catcher.Texts.last(), QStringLiteral("Cannot connect on COM1"));
    QVERIFY(window.close());
}

QTEST_MAIN(TestLineUnplugged)
#include "tst_line_unplugged.moc"
