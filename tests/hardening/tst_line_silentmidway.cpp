#include <atomic>

#include <QPushButton>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "ConfigPages.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MessageBoxCatcher.h"
#include "MixerSimulator.h"
#include "SimulatedLine.h"
#include "SimulatorLine.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "Transfers.h"

// A mixer that stops answering in the middle of a transfer, in virtual
// time: the simulator falls silent inside an exchange of a send from the
// main window, and in the middle of a whole Send All.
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

// The window's own Send Output button, the mixer silent after a few of the
// zone's commands: every command still goes out, the send ends with the
// count of those unanswered in the status bar and no box, the window takes
// no input meanwhile and is enabled again after, and its next send runs as
// well, into a mixer that answers none of it, which is an error.
void TestLineSilentMidway::sendEndsAndWindowIsEnabledAgain()
{
    SimulatedLine line;
    TLogoAppForm window(line.TakeWorker());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::atomic<int> exchanges{0};
    // On the line thread, which owns the mixer while the send runs.
    QObject::connect(
        &window.Worker(), &LineWorker::Progress, &window.Worker(),
        [&](int done) {
            ++exchanges;
            if (done == SilentAfter)
                line.Mixer.Options().Silent = true;
        },
        Qt::DirectConnection);
    std::atomic<int> replies{0};
    QObject::connect(
        &window.Worker(), &LineWorker::LogEvent, &window.Worker(),
        [&](LogColor color, const QByteArray &text) {
            if (color != LogColor::Black && !text.isEmpty())
                ++replies;
        },
        Qt::DirectConnection);
    std::atomic<int> seenEnabled{0};
    std::atomic<int> seenDisabled{0};
    QObject::connect(&window.Worker(), &LineWorker::Progress, &window,
                     [&] { ++(window.isEnabled() ? seenEnabled : seenDisabled); });

    window.Config() = Edited();
    window.State().SelectedOutput = 1;
    const DeviceConfig config = window.Config();
    const LineJob job = [&](CommandChannel &c) { return Transfers::SendOutput(c, config, 1); };
    const Transfers::TransferPlan plan = Transfers::Plan(job);
    MessageBoxCatcher catcher;
    line.Hold->HoldAt = SilentAfter + 3;
    window.Pages().findChild<QPushButton *>(QStringLiteral("SendOutputButton"))->click();
    // Held with the mixer silent: the window takes no input meanwhile.
    QVERIFY(line.Hold->WaitHeld(10000));
    QVERIFY(!window.isEnabled());
    QVERIFY(window.Transfer().IsRunning());
    line.Hold->Release();
    QTRY_VERIFY(!window.Transfer().IsRunning());

    QCOMPARE(exchanges.load(), plan.Commands);
    QCOMPARE(replies.load(), SilentAfter);
    QVERIFY(window.isEnabled());
    QVERIFY(!window.Transfer().IsRunning());
    QCOMPARE(seenEnabled.load(), 0);
    QVERIFY(seenDisabled.load() > 0);
    QCOMPARE(catcher.Texts, QStringList());
    const QString outcome = window.TransferOutcomeText();
    QVERIFY2(outcome.startsWith(QStringLiteral("Zone 2 sent: %1 commands, %2 of %1 got no answer. No answer came for ")
                                    .arg(plan.Commands)
                                    .arg(plan.Commands - SilentAfter)),
             qPrintable(outcome));
    QCOMPARE(window.Config(), config);

    exchanges = 0;
    window.State().SelectedInput = 0;
    window.Pages().findChild<QPushButton *>(QStringLiteral("SendInputButton"))->click();
    QTRY_VERIFY(!window.Transfer().IsRunning());
    QCOMPARE(exchanges.load(), 2);
    QCOMPARE(replies.load(), SilentAfter);
    QVERIFY(window.isEnabled());
    QTRY_COMPARE(catcher.Texts, QStringList{QStringLiteral("The QVR-1 did not answer any of the 2 commands. Check the "
                                                           "port and the cable.")});
    // A silent mixer still takes what it is sent, the zone's settings
    // after it fell silent among them.
    QCOMPARE(line.Mixer.Config().Outputs[1], config.Outputs[1]);
    window.State().Modified = false;
    QVERIFY(window.close());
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

QVR_TEST_MAIN(TestLineSilentMidway)
#include "tst_line_silentmidway.moc"
