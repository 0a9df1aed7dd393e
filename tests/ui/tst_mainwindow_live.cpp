// Live mode against the simulator library on a line in virtual time: edits
// go to the mixer one unit at a time once they have settled, a burst of them
// once, an edit made while a send is on the line after it; the window stays
// editable meanwhile; a failed send turns live mode off; switching it on asks
// first when the mixer may differ; a whole transfer waits for the edits
// before it; and what is no edit sends nothing.
//
// The settling timers run in real time: the tests shorten them, and hold the
// line (HoldingPort) where they must look at the window while a send is on it.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "ConfigPages.h"
#include "LiveMode.h"
#include "MessageBoxCatcher.h"
#include "ModalScript.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "Transfers.h"
#include "WindowControls.h"

namespace {

const QString Holds = QStringLiteral("the QVR-1 holds what the pages show");
const QString NotKnownHere = QStringLiteral("What the QVR-1 holds here is not known");
const QString DiffersHere = QStringLiteral("Differs from what the QVR-1 holds");
// Short, so the tests do not wait; the real one is LiveMode::DefaultSettleMs.
constexpr int TestSettleMs = 20;

QStringList Names(const QList<Commands::CommandUnit> &units)
{
    QStringList names;
    for (const Commands::CommandUnit &unit : units)
        names << unit.Name;
    return names;
}

// The window on the simulator, read once so that the mixer is known to hold
// the pages, and on the OUTPUTS page with zone 3 selected.
struct LiveWindow
{
    explicit LiveWindow(const DeviceConfig &held = DeviceConfig(), bool read = true)
    {
        line.Mixer.SetConfig(held);
        window = std::make_unique<TLogoAppForm>(line.TakeWorker());
        window->show();
        window->Live().SetSettleMs(TestSettleMs);
        if (read)
            Read();
        Find<QTabWidget>(*window, "PageControl")->setCurrentIndex(1);
        Choose(*window, "ZoneSelectComboBox", 2);
        line.Mixer.ClearArrivals();
    }

    ~LiveWindow() { line.Hold->Release(); }

    void Read()
    {
        QTest::mouseClick(Find<QPushButton>(*window, "ReadQvr1Button"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !window->Transfer().IsRunning(); }, 10000));
    }
    void LiveOn()
    {
        QTest::mouseClick(Find<QCheckBox>(*window, "LiveCheckBox"), Qt::LeftButton);
        QVERIFY(window->Live().IsOn());
    }
    // Holds the line thread at the next exchange.
    void HoldNext() { line.Hold->HoldAt = line.Mixer.FramesReceived() + 1; }
    bool WaitHeld()
    {
        return QTest::qWaitFor([this] { return line.Hold->WaitHeld(0); }, 10000);
    }
    bool WaitIdle()
    {
        return QTest::qWaitFor([this] { return window->Live().IsIdle(); }, 10000);
    }
    QString State() const { return Find<QLabel>(*window, "MixerStateLabel")->text(); }
    QStringList Changes(int position) const
    {
        return Names(window->Mixer().Changes(window->Config(), ConfigPart::Output(position)));
    }

    SimulatedLine line;
    std::unique_ptr<TLogoAppForm> window;
};

} // namespace

class TestMainWindowLive : public QObject
{
    Q_OBJECT

private slots:
    void editsGoOnceSettled();
    void settleRunsFromTheLastEdit();
    void editsDuringASendGoAfterIt();
    void liveOffStopsTheQueue();
    void failedSendTurnsLiveOff_data();
    void failedSendTurnsLiveOff();
    void switchingOnAsksFirst_data();
    void switchingOnAsksFirst();
    void wholeTransferWaitsForTheEdits();
    void whatIsNoEditSendsNothing_data();
    void whatIsNoEditSendsNothing();
};

void TestMainWindowLive::editsGoOnceSettled()
{
    LiveWindow f;
    TLogoAppForm &w = *f.window;
    ModalScript noMessages;

    // Off at the start, the check box beside Send Changes and the check
    // item in the Mixer menu.
    auto *box = Find<QCheckBox>(w, "LiveCheckBox");
    auto *item = w.findChild<QAction *>(QStringLiteral("LiveMenuItem"));
    auto *sendChanges = Find<QPushButton>(w, "SendChangesButton");
    QVERIFY(item && item->isCheckable());
    QVERIFY(!w.Live().IsOn() && !box->isChecked() && !item->isChecked());
    QCOMPARE(box->text(), QStringLiteral("&Live"));
    QCOMPARE(box->parentWidget(), sendChanges->parentWidget());
    QVERIFY(box->x() > sendChanges->x() && box->x() < Find<QPushButton>(w, "ReadQvr1Button")->x());
    QVERIFY(w.findChild<QMenu *>(QStringLiteral("MixerMenu"))->actions().contains(item));
    QCOMPARE(w.Live().SettleMs(), TestSettleMs);
    QCOMPARE(LiveMode::DefaultSettleMs, 300);

    // Switched on with nothing to agree on first: no question.
    f.LiveOn();
    QVERIFY(item->isChecked());

    // Scrolling through the list sends the level it stops at, once.
    for (int level = 10; level <= 14; ++level)
        Choose(w, "LevelComboBox", level);
    QCOMPARE(w.Live().Settling(), 1);
    QVERIFY(f.WaitIdle());
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z3.MU,L14/>"});
    QCOMPARE(f.line.Mixer.Config().Outputs[2].Level, 14);
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("Live: Zone 3 Level sent"));
    QCOMPARE(f.State(), Holds);
    QVERIFY(w.Pages().OutputMark(2).isEmpty());

    // A limit that moves the level sends both.
    f.line.Mixer.ClearArrivals();
    Choose(w, "MaxLevelComboBox", 20);
    QCOMPARE(Find<QComboBox>(w, "LevelComboBox")->currentIndex(), 20);
    QVERIFY(f.WaitIdle());
    QByteArrayList writes = Writes(f.line.Mixer);
    std::sort(writes.begin(), writes.end());
    QCOMPARE(writes, (QByteArrayList{"<Z3.MU,L20/>", "<Z3.MU,MX20/>"}));

    // A name typed letter by letter goes once, whole.
    f.line.Mixer.ClearArrivals();
    auto *name = Find<QLineEdit>(w, "ZoneEdit");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Bar 2"));
    QVERIFY(f.WaitIdle());
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z3,L=Bar 2/>"});
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("Live: Zone 3 Name sent"));
    QCOMPARE(f.State(), Holds);
    QVERIFY(noMessages.Done());
}

// Two edits of one setting within the settling time send one command, the
// second's value, and the settling runs from the second edit: the unit's
// timer starts again with it rather than running out from the first.
void TestMainWindowLive::settleRunsFromTheLastEdit()
{
    LiveWindow f;
    TLogoAppForm &w = *f.window;
    ModalScript noMessages;
    constexpr int Settle = 2000;
    w.Live().SetSettleMs(Settle);
    f.LiveOn();
    const auto settlingTimer = [&w]() -> QTimer * {
        for (QTimer *timer : w.Live().findChildren<QTimer *>()) {
            if (timer->isActive())
                return timer;
        }
        return nullptr;
    };

    Choose(w, "LevelComboBox", 10);
    QCOMPARE(w.Live().Settling(), 1);
    QTimer *timer = settlingTimer();
    QVERIFY(timer);
    // Half the settling time gone, and nothing sent yet.
    QVERIFY(QTest::qWaitFor([timer] { return timer->remainingTime() < Settle / 2; }, 10000));
    QVERIFY(timer->isActive());
    QVERIFY(Writes(f.line.Mixer).isEmpty());

    Choose(w, "LevelComboBox", 11);
    QCOMPARE(w.Live().Settling(), 1);
    QCOMPARE(settlingTimer(), timer);
    QVERIFY2(timer->remainingTime() > Settle / 2, qPrintable(QString::number(timer->remainingTime())));

    QVERIFY(f.WaitIdle());
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z3.MU,L11/>"});
    QCOMPARE(f.line.Mixer.Config().Outputs[2].Level, 11);
    QVERIFY(noMessages.Done());
}

void TestMainWindowLive::editsDuringASendGoAfterIt()
{
    LiveWindow f;
    TLogoAppForm &w = *f.window;
    ModalScript noMessages;
    f.LiveOn();

    f.HoldNext();
    Choose(w, "LevelComboBox", 10);
    QVERIFY(f.WaitHeld());
    // The window stays what it was: enabled, no hourglass, no progress.
    QVERIFY(w.isEnabled());
    QVERIFY(!w.Transfer().IsRunning());
    QVERIFY(w.cursor().shape() != Qt::WaitCursor);
    QVERIFY(!w.findChild<QProgressDialog *>());
    QVERIFY(!w.Live().IsIdle());

    // Two more changes of the same level while the first is on the line:
    // once settled, the newer takes the older's place in the queue.
    Choose(w, "LevelComboBox", 11);
    QTRY_COMPARE(w.Live().Settling(), 0);
    Choose(w, "LevelComboBox", 12);
    QTRY_COMPARE(w.Live().Settling(), 0);
    f.line.Hold->Release();
    QVERIFY(f.WaitIdle());

    QCOMPARE(Writes(f.line.Mixer), (QByteArrayList{"<Z3.MU,L10/>", "<Z3.MU,L12/>"}));
    QCOMPARE(f.line.Mixer.Config().Outputs[2].Level, 12);
    QCOMPARE(f.State(), Holds);
    QVERIFY(noMessages.Done());
}

void TestMainWindowLive::liveOffStopsTheQueue()
{
    LiveWindow f;
    TLogoAppForm &w = *f.window;
    ModalScript noMessages;
    f.LiveOn();

    f.HoldNext();
    Choose(w, "LevelComboBox", 10);
    QVERIFY(f.WaitHeld());
    // Queued behind it, and one still settling.
    Choose(w, "SourceComboBox", 4);
    Choose(w, "TrebleComboBox", 0);
    QTRY_COMPARE(w.Live().Settling(), 0);
    w.Live().SetSettleMs(60 * 1000);
    Choose(w, "BassComboBox", 0);
    QCOMPARE(w.Live().Settling(), 1);

    w.findChild<QAction *>(QStringLiteral("LiveMenuItem"))->trigger();
    QVERIFY(!w.Live().IsOn());
    QVERIFY(!Find<QCheckBox>(w, "LiveCheckBox")->isChecked());
    QCOMPARE(w.Live().Settling(), 0);
    f.line.Hold->Release();
    QVERIFY(f.WaitIdle());

    // The send under way ended and counts; nothing after it went.
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z3.MU,L10/>"});
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("Live: Zone 3 Level sent"));
    QCOMPARE(f.Changes(2), (QStringList{"Zone 3 Source", "Zone 3 Treble", "Zone 3 Bass"}));
    QCOMPARE(w.Pages().OutputMark(2), DiffersHere);
    QVERIFY(noMessages.Done());
}

void TestMainWindowLive::failedSendTurnsLiveOff_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("reached"); // the mixer got the command
    QTest::addColumn<QString>("message");

    QTest::newRow("refused") << "refuse" << true << "Zone 3 Level: the QVR-1 refused <Z3.MU,L20/>.";
    QTest::newRow("no answer") << "silent" << true
                               << "Zone 3 Level: the QVR-1 did not answer. Check the port and the cable.";
    QTest::newRow("no port open") << "closed" << false
                                  << "Zone 3 Level did not reach the QVR-1: its command could not be written to "
                                     "the line.\nCheck that the port is open and the cable is connected.";
}

void TestMainWindowLive::failedSendTurnsLiveOff()
{
    QFETCH(QString, fault);
    QFETCH(bool, reached);
    QFETCH(QString, message);

    LiveWindow f;
    TLogoAppForm &w = *f.window;
    MessageBoxCatcher boxes;
    if (fault == QLatin1String("refuse"))
        f.line.Mixer.Options().RefusePrefixes = {"Z3.MU,L"};
    if (fault == QLatin1String("silent"))
        f.line.Mixer.Options().Silent = true;
    if (fault == QLatin1String("closed")) {
        QVERIFY(w.Worker().RunSync([](CommandChannel &channel) {
            channel.Port().Close();
            return Result::Success();
        }));
    }
    f.LiveOn();

    Choose(w, "LevelComboBox", 20);
    QTRY_COMPARE(boxes.Texts.size(), 1);
    QVERIFY2(boxes.Texts.first().startsWith(message + QStringLiteral("\n\nLive is off.")),
             qPrintable(boxes.Texts.first()));
    QCOMPARE(boxes.Icons.first(), QMessageBox::Warning);
    QVERIFY(!w.Live().IsOn());
    QVERIFY(!Find<QCheckBox>(w, "LiveCheckBox")->isChecked());
    QVERIFY(!w.findChild<QAction *>(QStringLiteral("LiveMenuItem"))->isChecked());
    QCOMPARE(w.TransferOutcomeText(),
             QStringLiteral("Live: ") + QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    QCOMPARE(Writes(f.line.Mixer).size(), reached ? 1 : 0);
    // That level alone is no longer known; the rest of the zone still is.
    QCOMPARE(f.Changes(2), QStringList{"Zone 3 Level"});
    QCOMPARE(w.Pages().OutputMark(2), NotKnownHere);

    // Off means off: a further edit goes nowhere.
    Choose(w, "LevelComboBox", 21);
    QVERIFY(w.Live().IsIdle());
    QCOMPARE(Writes(f.line.Mixer).size(), reached ? 1 : 0);
    QCOMPARE(boxes.Texts.size(), 1);
}

void TestMainWindowLive::switchingOnAsksFirst_data()
{
    QTest::addColumn<bool>("read");      // the mixer read first
    QTest::addColumn<QString>("answer"); // the button pressed; empty: no question
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("sentAll"); // every setting went before the edit

    QTest::newRow("cancel") << false << "Cancel" << false << false;
    QTest::newRow("edits only") << false << "Edits only" << true << false;
    QTest::newRow("send the changes first") << false << "Send Changes" << true << true;
    QTest::newRow("the mixer holds the pages") << true << QString() << true << false;
}

void TestMainWindowLive::switchingOnAsksFirst()
{
    QFETCH(bool, read);
    QFETCH(QString, answer);
    QFETCH(bool, on);
    QFETCH(bool, sentAll);

    LiveWindow f(DeviceConfig(), read);
    TLogoAppForm &w = *f.window;
    const int sendAll = Transfers::Plan([&w](CommandChannel &c) { return Transfers::SendAll(c, w.Config()); }).Commands;

    QString asked;
    ModalScript script;
    if (!answer.isEmpty()) {
        script.Inspect(QStringLiteral("LiveQuestionBox"), [&asked, answer](QWidget *box) {
            asked = static_cast<QMessageBox *>(box)->text();
            for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
                if (button->text() == answer) {
                    button->click();
                    return;
                }
            }
            QFAIL(qPrintable(QStringLiteral("no button ") + answer));
        });
    }
    // With nothing known, the changes are the whole configuration, which
    // Send Changes asks about before it sends.
    if (sentAll)
        script.Press(QStringLiteral("SendChangesQuestionBox"), QStringLiteral("Send"));
    w.findChild<QAction *>(QStringLiteral("LiveMenuItem"))->trigger();
    QTRY_VERIFY(script.Done());
    QTRY_VERIFY(!w.Transfer().IsRunning());
    if (!answer.isEmpty())
        QCOMPARE(asked, QStringLiteral("The pages and the QVR-1 may not agree: what the QVR-1 holds is not known."));
    QCOMPARE(w.Live().IsOn(), on);
    QCOMPARE(Find<QCheckBox>(w, "LiveCheckBox")->isChecked(), on);
    QCOMPARE(Writes(f.line.Mixer).size(), sentAll ? sendAll : 0);
    if (sentAll)
        QCOMPARE(f.State(), Holds);

    // An edit sends its own unit and nothing more.
    f.line.Mixer.ClearArrivals();
    Choose(w, "LevelComboBox", 30);
    QVERIFY(f.WaitIdle());
    QCOMPARE(Writes(f.line.Mixer), on ? QByteArrayList{"<Z3.MU,L30/>"} : QByteArrayList{});
    QCOMPARE(f.Changes(2).contains(QStringLiteral("Zone 3 Level")), !on);
}

void TestMainWindowLive::wholeTransferWaitsForTheEdits()
{
    LiveWindow f;
    TLogoAppForm &w = *f.window;
    f.LiveOn();

    f.HoldNext();
    Choose(w, "LevelComboBox", 10);
    QVERIFY(f.WaitHeld());
    // Still settling when Send All starts: it goes before, not into it.
    w.Live().SetSettleMs(60 * 1000);
    Choose(w, "TrebleComboBox", 0);
    QCOMPARE(w.Live().Settling(), 1);

    ModalScript script;
    script.Press(QStringLiteral("TSendDlg"), QStringLiteral("OK"));
    QByteArrayList sendAll;
    QVERIFY(CommandExport::RecordSendAll(w.Config(), sendAll));
    QTest::mouseClick(Find<QPushButton>(w, "SendButton"), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    QVERIFY(w.Transfer().IsRunning());
    QCOMPARE(w.Live().Settling(), 0);
    f.line.Hold->Release();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(w.Live().IsIdle());

    const QByteArrayList writes = Writes(f.line.Mixer);
    QCOMPARE(writes.mid(0, 2), (QByteArrayList{"<Z3.MU,L10/>", "<Z3.MU,T+14/>"}));
    QCOMPARE(writes.mid(2), sendAll);
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("Send All: %1 commands, all answered.").arg(sendAll.size()));
    QCOMPARE(f.State(), Holds);
}

void TestMainWindowLive::whatIsNoEditSendsNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another zone selected") << "zone";
    QTest::newRow("another input selected") << "input";
    QTest::newRow("File New") << "new";
    QTest::newRow("File Open") << "open";
    QTest::newRow("Read QVR1") << "read";
}

void TestMainWindowLive::whatIsNoEditSendsNothing()
{
    QFETCH(QString, change);

    // The mixer holds other values than the defaults or the file.
    DeviceConfig held;
    for (OutputSettings &out : held.Outputs)
        out.Level = 12;
    held.Inputs[1].Gain = 3;
    LiveWindow f(held);
    TLogoAppForm &w = *f.window;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("other.qvx"));
    DeviceConfig other;
    other.Outputs[5].Name = "Terrace";
    QVERIFY(SaveConfigFile(file, other));
    f.LiveOn();
    // The pages are modified from here, so replacing them is asked first.
    Choose(w, "LevelComboBox", 40);
    QVERIFY(f.WaitIdle());
    f.line.Mixer.ClearArrivals();

    ModalScript script;
    if (change == QLatin1String("zone")) {
        Choose(w, "ZoneSelectComboBox", 5);
    } else if (change == QLatin1String("input")) {
        Choose(w, "InputSelectComboBox", 1);
    } else if (change == QLatin1String("new")) {
        script.Answer(QMessageBox::Yes);
        w.findChild<QAction *>(QStringLiteral("FileNewItem"))->trigger();
    } else if (change == QLatin1String("open")) {
        script.Answer(QMessageBox::Yes).PickFile(QStringLiteral("OpenDialog"), file);
        w.findChild<QAction *>(QStringLiteral("FileOpenItem"))->trigger();
    } else {
        DeviceConfig changed = f.line.Mixer.Config();
        changed.Outputs[3].Level = 2;
        f.line.Mixer.SetConfig(changed);
        script.Answer(QMessageBox::Yes);
        f.Read();
        QCOMPARE(w.Config().Outputs[3].Level, 2);
    }
    QTRY_VERIFY(script.Done());
    QVERIFY(w.Live().IsOn());
    QVERIFY(w.Live().IsIdle());
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{});

    // The next edit sends itself alone, not what the change brought.
    Choose(w, "ZoneSelectComboBox", 0);
    Choose(w, "LevelComboBox", 33);
    QVERIFY(f.WaitIdle());
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z1.MU,L33/>"});
}

QVR_TEST_MAIN(TestMainWindowLive)
#include "tst_mainwindow_live.moc"
