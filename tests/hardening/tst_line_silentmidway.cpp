#include <atomic>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "MixerSimulator.h"
#include "ProgramLine.h"
#include "SimProcess.h"
#include "SimulatorLine.h"
#include "TransferDialog.h"
#include "Transfers.h"

// A mixer that stops answering in the middle of a transfer. Over the
// pseudo-terminal the simulator process is stopped inside an exchange, in
// the window's own transfer dialog; the whole Send All runs against the
// simulator in virtual time, where its length costs nothing.
class TestLineSilentMidway : public QObject
{
    Q_OBJECT

private slots:
    void sendEndsAndWindowIsEnabledAgain();
    void sendAllEndsWhenMixerFallsSilent_data();
    void sendAllEndsWhenMixerFallsSilent();
};

namespace {

constexpr int SilentAfter = 5;

DeviceConfig Edited()
{
    DeviceConfig config;
    config.Outputs[1].Name = "Bar";
    config.Outputs[1].Level = 30;
    return config;
}

} // namespace

void TestLineSilentMidway::sendEndsAndWindowIsEnabledAgain()
{
    SimProcess sim{QStringList()};
    QVERIFY(sim.IsReady());
    ProgramLine line;
    QVERIFY(line.Open(sim.Device()));
    line.OnExchange([&sim](int done) {
        if (done == SilentAfter)
            sim.Stop();
    });

    QMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TransferDialog transfer(line.Worker, &window, nullptr);
    std::atomic<int> seenEnabled{0};
    std::atomic<int> seenDisabled{0};
    QObject::connect(&line.Worker, &LineWorker::Progress, &window, [&] {
        ++(window.isEnabled() ? seenEnabled : seenDisabled);
    });

    const DeviceConfig config = Edited();
    const Transfers::Transfer job = [&](CommandChannel &c) { return Transfers::SendOutput(c, config, 1); };
    const Transfers::TransferPlan plan = Transfers::Plan(job);
    QElapsedTimer timer;
    timer.start();
    const Result sent = transfer.Run(QStringLiteral("Send Output"), job, plan.Commands, plan.BudgetMs);
    qInfo("Send Output with the mixer silent after %d commands took %lld ms of %lld planned", SilentAfter,
          timer.elapsed(), plan.BudgetMs);

    QVERIFY2(sent.Ok, qPrintable(sent.Message));
    QVERIFY(window.isEnabled());
    QVERIFY(!transfer.IsRunning());
    QCOMPARE(seenEnabled.load(), 0);
    QVERIFY(seenDisabled.load() > 0);
    const QByteArrayList replies = line.ReceiveBuffer();
    QCOMPARE(replies.size(), plan.Commands);
    QVERIFY(!replies.at(SilentAfter - 2).isEmpty());
    for (int i = SilentAfter; i < replies.size(); ++i)
        QVERIFY2(replies.at(i).isEmpty(), qPrintable(QString::number(i)));

    // The window's next transfer starts and ends as well.
    line.OnExchange({});
    const Result again = transfer.Run(QStringLiteral("Send Input"),
                                      [&](CommandChannel &c) { return Transfers::SendInput(c, config, 0); }, 2);
    QVERIFY2(again.Ok, qPrintable(again.Message));
    QVERIFY(window.isEnabled());
    sim.Continue();
}

void TestLineSilentMidway::sendAllEndsWhenMixerFallsSilent_data()
{
    QTest::addColumn<int>("silentAfter");
    QTest::newRow("silent from the start") << 0;
    QTest::newRow("silent in zone 3") << 60;
    QTest::newRow("silent in the inputs") << 320;
    QTest::newRow("silent at the last command") << 344;
}

// The whole Send All still sends every command and takes its full time:
// a silent mixer neither stops nor shortens the sequence.
void TestLineSilentMidway::sendAllEndsWhenMixerFallsSilent()
{
    QFETCH(int, silentAfter);

    VirtualClock clock;
    MixerSimulator mixer;
    mixer.Options().Silent = silentAfter == 0;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);
    int exchanges = 0;
    channel.SetExchangeObserver([&](const QByteArray &) {
        if (++exchanges == silentAfter)
            mixer.Options().Silent = true;
    });

    const DeviceConfig config = Edited();
    const Transfers::TransferPlan plan =
        Transfers::Plan([&](CommandChannel &c) { return Transfers::SendAll(c, config); });
    const Result sent = Transfers::SendAll(channel, config);

    QVERIFY2(sent.Ok, qPrintable(sent.Message));
    QCOMPARE(exchanges, plan.Commands);
    QCOMPARE(channel.ReceiveBuffer().size(), plan.Commands);
    for (int i = 0; i < channel.ReceiveBuffer().size(); ++i)
        QCOMPARE(channel.ReceiveBuffer().at(i).isEmpty(), i >= silentAfter);
    // The mixer took what it was sent before it fell silent, and after it.
    QCOMPARE(mixer.FramesReceived(), plan.Commands);
    QVERIFY(clock.NowMs() >= plan.BudgetMs);
}

QTEST_MAIN(TestLineSilentMidway)
#include "tst_line_silentmidway.moc"
