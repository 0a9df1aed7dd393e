#include <atomic>

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "CommandChannel.h"
#include "ConfigPages.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MessageBoxCatcher.h"
#include "PortNames.h"
#include "SimulatorProcess.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "Transfers.h"

// The adapter pulled out in the middle of a send from the window, for real:
// the simulator, which holds the far end of the pseudo-terminal, is killed
// from inside an exchange, and the window's own SerialCom finds the line
// dead. tst_line_unplugged pulls the line anywhere in virtual time.
class TestLineUnpluggedPty : public QObject
{
    Q_OBJECT

private slots:
    void windowSendEndsAndReopenTells();
};

namespace {

constexpr int UnplugAfter = 5;

} // namespace

// The send ends with every command tried, the window is enabled again, and
// the installer learns of the lost adapter at once and again as soon as the
// port is picked; a mixer on a new device is then reached as before.
void TestLineUnpluggedPty::windowSendEndsAndReopenTells()
{
    SimulatorProcess sim{QStringList()};
    QVERIFY(sim.IsReady());
    SetPortDevice(1, sim.Device());
    TLogoAppForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::atomic<int> exchanges{0};
    QObject::connect(&window.Worker(), &LineWorker::Progress, &window.Worker(), [&sim, &exchanges](int done) {
        ++exchanges;
        if (done == UnplugAfter)
            sim.Kill();
    }, Qt::DirectConnection);
    window.Config().Outputs[0].Name = "Reception";
    window.Config().Outputs[0].Level = 20;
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
    // The simulator dies a moment after the kill, so a command or two more
    // may still reach the line's buffer.
    QVERIFY2(catcher.Texts.first().contains(QStringLiteral("did not reach the QVR-1")), qPrintable(catcher.Texts.first()));
    QVERIFY2(catcher.Texts.first().contains(QStringLiteral(" of %1 commands could not be written").arg(plan.Commands)),
             qPrintable(catcher.Texts.first()));

    QVERIFY(sim.WaitGone());
    auto *com1 = window.findChild<QAction *>(QStringLiteral("Com1MenuItem"));
    com1->trigger();
    QTRY_COMPARE(catcher.Texts.size(), 2);
    QCOMPARE(catcher.Texts.last(), QStringLiteral("Cannot connect on COM1"));

    // Plugged in again, the adapter comes back as a new device.
    QObject::disconnect(&window.Worker(), &LineWorker::Progress, &window.Worker(), nullptr);
    SimulatorProcess replugged{QStringList()};
    QVERIFY(replugged.IsReady());
    SetPortDevice(1, replugged.Device());
    QSignalSpy opened(&window, &TLogoAppForm::PortOpened);
    com1->trigger();
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first(), (QVariantList{1, true}));
    window.findChild<QPushButton *>(QStringLiteral("VersionButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.Config().System.DeviceVersion, QByteArray("1.05"), 10000);
    QTRY_VERIFY(!window.Transfer().IsRunning());
    QCOMPARE(catcher.Texts.size(), 2);
    QVERIFY(window.close());
}

QTEST_MAIN(TestLineUnpluggedPty)
#include "tst_line_unplugged_pty.moc"
