// qvr1ctl's console on Windows, without a console to drive: the mode the key
// prompt types in, and what Ctrl-C, Ctrl-Break and a closing console window
// do to a transfer under way (under Wine only Ctrl-C itself is sent, by
// wine_e2e.py).

#include <atomic>
#include <thread>

#include <windows.h>

#include <QElapsedTimer>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "CtlConsole.h"
#include "KeyPrompt.h"
#include "ScriptedPort.h"

class TestConsoleWin : public QObject
{
    Q_OBJECT

private slots:
    void hiddenModeHasNoEcho_data();
    void hiddenModeHasNoEcho();
    void firstCtrlCCancelsSecondEnds_data();
    void firstCtrlCCancelsSecondEnds();
    void closeWaitsForTheTransferToStop();
    void closeWaitsNoLongerThanItsGrace();
    void nothingUnderWayIsLeftToTheSystem();
    void deviceNamesAreRefusedHere();
};

void TestConsoleWin::hiddenModeHasNoEcho_data()
{
    QTest::addColumn<unsigned long>("mode");

    QTest::newRow("the console's default") << static_cast<unsigned long>(
        ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE
        | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS);
    QTest::newRow("raw") << 0UL;
    QTest::newRow("echo alone") << static_cast<unsigned long>(ENABLE_ECHO_INPUT);
    QTest::newRow("virtual terminal input")
        << static_cast<unsigned long>(ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT);
}

void TestConsoleWin::hiddenModeHasNoEcho()
{
    QFETCH(unsigned long, mode);
    const unsigned long hidden = KeyPrompt::detail::HiddenMode(mode);
    QCOMPARE(hidden & ENABLE_ECHO_INPUT, 0UL);
    // Whole lines, so the key ends with Enter; Ctrl-C still interrupts.
    QCOMPARE(hidden & ENABLE_LINE_INPUT, static_cast<unsigned long>(ENABLE_LINE_INPUT));
    QCOMPARE(hidden & ENABLE_PROCESSED_INPUT, static_cast<unsigned long>(ENABLE_PROCESSED_INPUT));
    // Everything else of the console's mode stays as it was.
    const unsigned long others =
        ~static_cast<unsigned long>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    QCOMPARE(hidden & others, mode & others);
}

void TestConsoleWin::firstCtrlCCancelsSecondEnds_data()
{
    QTest::addColumn<unsigned long>("event");
    QTest::newRow("Ctrl-C") << static_cast<unsigned long>(CTRL_C_EVENT);
    QTest::newRow("Ctrl-Break") << static_cast<unsigned long>(CTRL_BREAK_EVENT);
}

void TestConsoleWin::firstCtrlCCancelsSecondEnds()
{
    QFETCH(unsigned long, event);
    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    CtlConsole::InterruptTrap trap(channel);
    QVERIFY(CtlConsole::detail::HandleConsoleEvent(event));
    QVERIFY(channel.IsCancelled());
    // The second goes on to the system's handler, which ends the program.
    QVERIFY(!CtlConsole::detail::HandleConsoleEvent(event));
}

void TestConsoleWin::closeWaitsForTheTransferToStop()
{
    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    auto trap = std::make_unique<CtlConsole::InterruptTrap>(channel);
    std::atomic<int> handled{-1};
    std::thread closing([&handled] { handled.store(CtlConsole::detail::HandleConsoleEvent(CTRL_CLOSE_EVENT)); });
    QVERIFY(QTest::qWaitFor([&channel] { return channel.IsCancelled(); }, 2000));
    // The system ends the program once the handler returns: not before the
    // exchange under way has finished and the transfer stopped.
    QTest::qWait(300);
    QCOMPARE(handled.load(), -1);
    QElapsedTimer stopped;
    stopped.start();
    trap.reset();
    closing.join();
    QCOMPARE(handled.load(), 1);
    QVERIFY2(stopped.elapsed() < 1000, qPrintable(QString::number(stopped.elapsed())));
}

void TestConsoleWin::closeWaitsNoLongerThanItsGrace()
{
    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    CtlConsole::InterruptTrap trap(channel);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(CtlConsole::detail::HandleConsoleEvent(CTRL_CLOSE_EVENT));
    QVERIFY(channel.IsCancelled());
    // Windows ends the program some 5 seconds after the window closed.
    QVERIFY(waited.elapsed() >= qint64(CtlConsole::detail::CloseGraceMs) - 50);
    QVERIFY(waited.elapsed() < 5000);
}

void TestConsoleWin::nothingUnderWayIsLeftToTheSystem()
{
    {
        VirtualClock clock;
        ScriptedPort port(clock);
        CommandChannel channel(port, clock);
        CtlConsole::InterruptTrap trap(channel);
    }
    for (unsigned long event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT})
        QVERIFY(!CtlConsole::detail::HandleConsoleEvent(event));
}

void TestConsoleWin::deviceNamesAreRefusedHere()
{
    QVERIFY(CtlConsole::ReservesDeviceNames());
}

QVR_TEST_GUILESS_MAIN(TestConsoleWin)
#include "tst_console_win.moc"
