// A value typed into a closed list counts as the user's only once it is
// chosen: the entries the keyboard search passes on the way ("-11" on the way
// to "-15") are never edits, so with Live on they never reach the mixer, and
// the typed value is one undo step. The search ends
// QApplication::keyboardInputInterval() after the last key, or with Enter,
// another key, or the focus leaving. Stepping with the arrow keys still sends
// every step once settled. Through the window on the simulator library; the
// time between keys is the line's virtual clock, the settling Live's own.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include "ConfigPages.h"
#include "LiveMode.h"
#include "ModalScript.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "WindowControls.h"

namespace {

// The window on the simulator, read once so that it holds the pages, Live on,
// zone 3's level list in the keyboard focus.
struct LiveLevel
{
    explicit LiveLevel(int level)
    {
        DeviceConfig held;
        held.Outputs[2].Level = level;
        line.Mixer.SetConfig(held);
        window = std::make_unique<TLogoAppForm>(line.TakeWorker());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(Find<QPushButton>(*window, "ReadQvr1Button"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !window->Transfer().IsRunning(); }, 10000));
        Find<QTabWidget>(*window, "PageControl")->setCurrentIndex(1);
        Choose(*window, "ZoneSelectComboBox", 2);
        QTest::mouseClick(Find<QCheckBox>(*window, "LiveCheckBox"), Qt::LeftButton);
        QVERIFY(window->Live().IsOn());
        combo = Find<QComboBox>(*window, "LevelComboBox");
        combo->setFocus();
        QVERIFY(QTest::qWaitFor([this] { return combo->hasFocus(); }, 5000));
        line.Mixer.ClearArrivals();
    }
    ~LiveLevel() { line.Hold->Release(); }

    // Nothing has been handed to Live, or sent.
    bool NothingGone() const
    {
        return window->Live().Settling() == 0 && window->Live().IsIdle() && line.Mixer.Arrivals().isEmpty();
    }
    bool WaitFor(const QByteArrayList &writes)
    {
        return QTest::qWaitFor([this, &writes] { return window->Live().IsIdle() && Writes(line.Mixer) == writes; },
                               10000);
    }

    SimulatedLine line;
    std::unique_ptr<TLogoAppForm> window;
    QComboBox *combo = nullptr;
};

// The interval of the desktop, put back after each case.
struct KeyboardInterval
{
    explicit KeyboardInterval(int ms) { QApplication::setKeyboardInputInterval(ms); }
    ~KeyboardInterval() { QApplication::setKeyboardInputInterval(Default); }
    static inline int Default = 0;
};

} // namespace

class TestMainWindowListSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typedValueGoesOnceChosen_data();
    void typedValueGoesOnceChosen();
    void arrowKeysStillSendEachStep();
};

void TestMainWindowListSearch::initTestCase()
{
    KeyboardInterval::Default = QApplication::keyboardInputInterval();
    QCOMPARE(KeyboardInterval::Default, 400);
}

void TestMainWindowListSearch::typedValueGoesOnceChosen_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");
    // The time before each key after the first.
    QTest::addColumn<QList<int>>("gapsMs");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("chosen");

    // Slower than Live settles, still within the search.
    QTest::newRow("-15 over -10, a key each 300 ms") << 10 << "-15" << QList<int>{300, 300} << 400 << "pause" << 15;
    QTest::newRow("-15 over -10, keys 330 and 400 ms apart")
        << 10 << "-15" << QList<int>{330, 400} << 400 << "pause" << 15;
    // A desktop that gives the search more time than the default.
    QTest::newRow("-15 over -10, keys 450 ms apart, a 500 ms search")
        << 10 << "-15" << QList<int>{450, 450} << 500 << "pause" << 15;
    // The first key would land on -1 dB, far louder than -10.
    QTest::newRow("-10 over 0") << 0 << "-10" << QList<int>{300, 300} << 400 << "pause" << 10;
    QTest::newRow("-15 over -10, Enter") << 10 << "-15" << QList<int>{300, 300} << 400 << "enter" << 15;
    QTest::newRow("-15 over -10, the focus leaves") << 10 << "-15" << QList<int>{300, 300} << 400 << "focus" << 15;
    QTest::newRow("MUTE over -10") << 10 << "mu" << QList<int>{200} << 400 << "pause" << 62;
    // A pause longer than the search ends it: what it found is chosen, and
    // the next key starts a search of its own ("5" begins no level).
    QTest::newRow("-1, a pause, 5") << 10 << "-15" << QList<int>{300, 401} << 400 << "pause" << 11;
}

void TestMainWindowListSearch::typedValueGoesOnceChosen()
{
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QList<int>, gapsMs);
    QFETCH(int, intervalMs);
    QFETCH(QString, ending);
    QFETCH(int, chosen);
    KeyboardInterval interval(intervalMs);
    LiveLevel f(start);
    TLogoAppForm &w = *f.window;
    ModalScript noMessages;
    auto *undo = w.findChild<QAction *>(QStringLiteral("EditUndoItem"));
    QCOMPARE(undo->text(), QStringLiteral("&Undo Read QVR1"));

    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (k > 0)
            f.line.Clock.Advance(gapsMs.at(k - 1));
        QTest::keyClicks(f.combo, keys.mid(k, 1));
        // The list shows the search; the pages and the mixer have none of it
        // while it goes on.
        if (k > 0 && gapsMs.at(k - 1) <= intervalMs) {
            QVERIFY2(f.NothingGone(), qPrintable(keys.left(k + 1)));
            QCOMPARE(w.Config().Outputs[2].Level, start);
        }
    }
    if (ending == QStringLiteral("pause"))
        f.line.Clock.Advance(intervalMs + 1);
    else if (ending == QStringLiteral("enter"))
        QTest::keyClick(f.combo, Qt::Key_Return);
    else
        Find<QComboBox>(w, "MaxLevelComboBox")->setFocus();
    const QByteArray level = "<Z3.MU,L" + QByteArray::number(chosen) + "/>";
    QVERIFY2(f.WaitFor({level}), Writes(f.line.Mixer).join(' ').constData());
    QCOMPARE(w.Config().Outputs[2].Level, chosen);
    QCOMPARE(f.line.Mixer.Config().Outputs[2].Level, chosen);

    // One step, which an undo takes back whole: the mixer gets the old level.
    QCOMPARE(undo->text(), QStringLiteral("&Undo Zone 3 Level"));
    f.line.Mixer.ClearArrivals();
    undo->trigger();
    QCOMPARE(f.combo->currentIndex(), start);
    QCOMPARE(undo->text(), QStringLiteral("&Undo Read QVR1"));
    QVERIFY(f.WaitFor({"<Z3.MU,L" + QByteArray::number(start) + "/>"}));
    QVERIFY(noMessages.Done());
}

void TestMainWindowListSearch::arrowKeysStillSendEachStep()
{
    LiveLevel f(10);
    ModalScript noMessages;
    QTest::keyClick(f.combo, Qt::Key_Down);
    QVERIFY(f.WaitFor({"<Z3.MU,L11/>"}));
    QTest::keyClick(f.combo, Qt::Key_Down);
    QVERIFY(f.WaitFor({"<Z3.MU,L11/>", "<Z3.MU,L12/>"}));
    // A search ended by an arrow: what it found goes, then the step from it.
    f.line.Mixer.ClearArrivals();
    QTest::keyClicks(f.combo, QStringLiteral("-2"));
    QTest::keyClick(f.combo, Qt::Key_Down);
    QVERIFY(f.WaitFor({"<Z3.MU,L21/>"}));
    QCOMPARE(f.window->Config().Outputs[2].Level, 21);
    QVERIFY(noMessages.Done());
}

QVR_TEST_MAIN(TestMainWindowListSearch)
#include "tst_mainwindow_listsearch.moc"
