// Closing the main window ends the program, whatever else shows: the log
// window in either style, the help window, the overview. Each case runs the application's
// own event loop, as main() does, and checks that it returns.

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "MessageBoxCatcher.h"
#include "OverviewWindow.h"
#include "SimulatedLine.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"

class TestQuit : public QObject
{
    Q_OBJECT

private slots:
    void closingTheMainWindowEndsTheProgram_data();
    void closingTheMainWindowEndsTheProgram();
    void quitDuringATransferWaitsForItsEnd();
};

void TestQuit::closingTheMainWindowEndsTheProgram_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("byExit");
    QTest::newRow("log window, close") << QStringLiteral("LogWindowMenuItem") << false;
    QTest::newRow("log window on top, close") << QStringLiteral("LogWindowOnTopMenuItem") << false;
    QTest::newRow("log window on top, File Exit") << QStringLiteral("LogWindowOnTopMenuItem") << true;
    QTest::newRow("help window, File Exit") << QStringLiteral("Help1") << true;
    QTest::newRow("overview, close") << QStringLiteral("OverviewMenuItem") << false;
}

void TestQuit::closingTheMainWindowEndsTheProgram()
{
    QFETCH(QString, item);
    QFETCH(bool, byExit);

    auto window = std::make_unique<TLogoAppForm>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->findChild<QAction *>(item)->trigger();
    if (item.startsWith(QLatin1String("Log")))
        QVERIFY(window->Log().isVisible());
    if (item == QLatin1String("OverviewMenuItem"))
        QVERIFY(window->Overview().isVisible());

    bool ended = false;
    QTimer::singleShot(0, window.get(), [&window, byExit] {
        if (byExit)
            window->findChild<QAction *>(QStringLiteral("FileExitItem"))->trigger();
        else
            window->close();
    });
    // Only a loop that has not ended by then is stopped from outside.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    giveUp.start(10000);
    const int code = QApplication::exec();
    ended = code == 0;
    QVERIFY2(ended, "the application went on running after its main window closed");
    QVERIFY(!window->isVisible());
    // Nothing of the program stays on screen.
    for (const QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// Asked to quit while a transfer holds the line, the program says that a
// transfer is running and goes on (closing would cut the transfer off
// half-way), with no loop of its own left behind; once the transfer has
// ended, the same request ends it.
void TestQuit::quitDuringATransferWaitsForItsEnd()
{
    SimulatedLine line;
    auto window = std::make_unique<TLogoAppForm>(line.TakeWorker());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    line.Hold->HoldAt = 5;
    window->findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(1);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("SendAllOutputButton")), Qt::LeftButton);
    QVERIFY(line.Hold->WaitHeld(10000));
    QVERIFY(window->Transfer().IsRunning());

    // All of it in the application's own loop, as main() runs it: a quit
    // now, and again once the box was answered and the transfer has ended.
    MessageBoxCatcher boxes;
    bool refused = false;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QTimer next;
    connect(&next, &QTimer::timeout, qApp, [&] {
        if (!refused && boxes.Texts.size() == 1 && window->isVisible()) {
            refused = true;
            line.Hold->Release();
        } else if (refused && !window->Transfer().IsRunning()) {
            next.stop();
            QCoreApplication::quit();
        }
    });
    next.start(20);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    giveUp.start(20000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(refused);
    QCOMPARE(boxes.Texts,
             QStringList{QStringLiteral("A transfer to the QVR-1 is running.\nCancel it or let it finish first.")});
    QVERIFY(!window->isVisible());
}

QVR_TEST_MAIN(TestQuit)
#include "tst_quit.moc"
