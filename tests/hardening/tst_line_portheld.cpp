#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "MessageBoxCatcher.h"
#include "PortLock.h"
#include "PortNames.h"
#include "ProgramLine.h"
#include "SerialCom.h"
#include "SimulatorProcess.h"
#include "StatusLabel.h"
#include "TLogoAppForm.h"

// The port held by another program: qvr1ctl sending a configuration to the
// simulator holds the line, and the window and the line worker cannot have
// it until that program lets go.
class TestLinePortHeld : public QObject
{
    Q_OBJECT

private slots:
    void openFailsClearlyWhileHeld();
};

void TestLinePortHeld::openFailsClearlyWhileHeld()
{
    SimulatorProcess sim{QStringList{QStringLiteral("--trace")}};
    QVERIFY(sim.IsReady());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("site.qvx"));
    QVERIFY(SaveConfigFile(file, DeviceConfig()).Ok);

    QProcess other;
    other.start(QStringLiteral(QVR1CTL_PATH), {QStringLiteral("send"), file, QStringLiteral("--port"), sim.Device()});
    QVERIFY(other.waitForStarted(5000));
    auto stopOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(sim.StandardError().contains("rx "), 5000);

    ProgramLine line;
    QVERIFY(!line.Open(sim.Device()));
    // Another program's lock says who holds the port; no group cures that.
    SerialCom direct;
    QVERIFY(!direct.OpenDevice(sim.Device()));
    QCOMPARE(direct.OpenError(), InUseReason(other.processId()));

    SetPortDevice(1, sim.Device());
    TLogoAppForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *com1 = window.findChild<QAction *>(QStringLiteral("Com1MenuItem"));
    QVERIFY(com1);
    {
        MessageBoxCatcher catcher;
        com1->trigger();
        QTRY_COMPARE(catcher.Texts, QStringList{QStringLiteral("Cannot connect on COM1")});
        QCOMPARE(catcher.Icons.value(0), QMessageBox::Critical);
        auto *status = window.findChild<StatusLabel *>(QStringLiteral("ConnectionStatusLabel"));
        QVERIFY(status);
        QTRY_COMPARE(status->text(), QStringLiteral("COM1 (%1) is in use by another program (process %2)")
                                         .arg(sim.Device())
                                         .arg(other.processId()));
    }

    // Once the other program has let go, the same menu item opens the port
    // without a word, and the window then holds it in its turn.
    stopOther.dismiss();
    other.kill();
    QVERIFY(other.waitForFinished(5000));
    {
        MessageBoxCatcher catcher;
        QSignalSpy opened(&window, &TLogoAppForm::PortOpened);
        com1->trigger();
        QVERIFY(opened.wait(5000));
        QCOMPARE(opened.first(), (QVariantList{1, true}));
        QCoreApplication::processEvents();
        QCOMPARE(catcher.Texts, QStringList());
    }
    QVERIFY(!line.Open(sim.Device()));
    QVERIFY(window.close());
}

QVR_TEST_MAIN(TestLinePortHeld)
#include "tst_line_portheld.moc"
