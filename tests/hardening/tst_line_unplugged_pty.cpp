#include <atomic>
#include <memory>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CommandChannel.h"
#include "ConfigPages.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MessageBoxCatcher.h"
#include "PortNames.h"
#include "SimulatorProcess.h"
#include "StatusLabel.h"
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
    void adapterBackReopensByItself();
};

namespace {

constexpr int UnplugAfter = 5;

// The adapter pulled out: the simulator killed, and the device link the
// system gave it gone with it. A killed simulator cannot take its link
// away, and left, the link would lead to a pseudo-terminal number that the
// next program to ask for one (another test, say) gets; the window, which
// looks for the device once a second, would open that.
void Unplug(SimulatorProcess &sim, const QString &link)
{
    sim.Kill();
    QFile::remove(link);
}

} // namespace

// The send stops at the loss, within a second, and says where; the window
// is enabled again, and the installer learns of the lost adapter at once
// and again as soon as the port is picked; a mixer on a new device is then
// reached as before.
void TestLineUnpluggedPty::windowSendEndsAndReopenTells()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyUSB0"));
    SimulatorProcess sim{QStringList{QStringLiteral("--link"), link}};
    QVERIFY(sim.IsReady());
    SetPortDevice(1, link);
    TLogoAppForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::atomic<int> exchanges{0};
    QElapsedTimer sinceKill;
    QObject::connect(
        &window.Worker(), &LineWorker::Progress, &window.Worker(),
        [&sim, &link, &exchanges, &sinceKill](int done) {
            ++exchanges;
            if (done == UnplugAfter) {
                Unplug(sim, link);
                sinceKill.start();
            }
        },
        Qt::DirectConnection);
    window.Config().Outputs[0].Name = "Reception";
    window.Config().Outputs[0].Level = 20;
    const DeviceConfig config = window.Config();

    MessageBoxCatcher catcher;
    window.Pages().findChild<QPushButton *>(QStringLiteral("SendOutputButton"))->click();
    const Transfers::TransferPlan plan =
        Transfers::Plan([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });
    QTRY_COMPARE_WITH_TIMEOUT(catcher.Texts.size(), 1, 20000);
    qInfo("From the kill to the message: %lld ms", sinceKill.elapsed());
    QVERIFY(!window.Transfer().IsRunning());
    // The simulator dies a moment after the kill, so a command or two more
    // may still reach the line before the port finds it gone.
    QVERIFY2(exchanges.load() > UnplugAfter && exchanges.load() < plan.Commands,
             qPrintable(QString::number(exchanges)));
    QVERIFY(window.isEnabled());
    QCOMPARE(window.Config(), config);
    // Named by the first command that got no answer: one after the kill,
    // at the latest the last that went out.
    const QRegularExpression lostAt(
        QStringLiteral("^The line to the QVR-1 was lost at command (\\d+) of %1 \\(").arg(plan.Commands));
    const QRegularExpressionMatch lost = lostAt.match(catcher.Texts.first());
    QVERIFY2(lost.hasMatch(), qPrintable(catcher.Texts.first()));
    QVERIFY2(lost.captured(1).toInt() > UnplugAfter && lost.captured(1).toInt() <= exchanges.load(),
             qPrintable(catcher.Texts.first()));
    QVERIFY2(catcher.Texts.first().contains(QStringLiteral(") on COM1 (%1): zone 1 was sent in part.").arg(link)),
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

// Pulled out and plugged in again at the same place (the device link the
// system gives the adapter): the window finds it back by itself within a
// few of its once-a-second looks, says so, and reaches the mixer again.
void TestLineUnpluggedPty::adapterBackReopensByItself()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyUSB0"));
    auto sim = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--link"), link});
    QVERIFY(sim->IsReady());
    SetPortDevice(1, link);
    TLogoAppForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *status = window.findChild<StatusLabel *>(QStringLiteral("ConnectionStatusLabel"));
    QVERIFY(status);
    QTRY_COMPARE(status->text(), QStringLiteral("COM1 (%1)").arg(link));

    MessageBoxCatcher catcher;
    QObject::connect(
        &window.Worker(), &LineWorker::Progress, &window.Worker(),
        [&sim, &link](int done) {
            if (done == UnplugAfter)
                Unplug(*sim, link);
        },
        Qt::DirectConnection);
    window.Pages().findChild<QPushButton *>(QStringLiteral("SendOutputButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(catcher.Texts.size(), 1, 20000);
    QVERIFY2(catcher.Texts.first().startsWith(QStringLiteral("The line to the QVR-1 was lost at command ")),
             qPrintable(catcher.Texts.first()));
    QVERIFY(sim->WaitGone());
    QObject::disconnect(&window.Worker(), &LineWorker::Progress, &window.Worker(), nullptr);
    QTRY_COMPARE(status->text(), QStringLiteral("COM1 (%1): the line was lost; waiting for it to come back").arg(link));

    sim = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--link"), link});
    QVERIFY(sim->IsReady());
    QTRY_COMPARE_WITH_TIMEOUT(status->text(),
                              QStringLiteral("COM1 (%1) is back; what the QVR-1 holds is not known").arg(link), 10000);
    window.findChild<QPushButton *>(QStringLiteral("VersionButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.Config().System.DeviceVersion, QByteArray("1.05"), 10000);
    QTRY_VERIFY(!window.Transfer().IsRunning());
    QCOMPARE(catcher.Texts.size(), 1);
    QVERIFY(window.close());
}

QVR_TEST_MAIN(TestLineUnpluggedPty)
#include "tst_line_unplugged_pty.moc"
