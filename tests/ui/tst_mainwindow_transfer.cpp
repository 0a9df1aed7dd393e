// Transfers through the main window against the project's mixer simulator
// on a line in virtual time: a send and a read-back that lands on the pages,
// a Cancel in the middle of a send, and what the window shows while a
// transfer runs and once it has ended.

#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "CommandChannel.h"
#include "CommandExport.h"
#include "ConfigPages.h"
#include "LiveMode.h"
#include "ModalScript.h"
#include "ReadBack.h"
#include "SettingsStore.h"
#include "SimulatedLine.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "TestFiles.h"
#include "TransferDialog.h"
#include "WindowControls.h"

class TestMainWindowTransfer : public QObject
{
    Q_OBJECT

private slots:
    void sendOutputThenReadBack();
    void cancelDuringSendAllOutputs();
    void versionWarningShowsWhileTheReadGoesOn();
    void shortTransferEndsBeforeItsMessage_data();
    void shortTransferEndsBeforeItsMessage();
    void mixerMenuAndKeys();
    void logUsableWhileATransferRuns();
    void logShowsWhenCommandsWentOut();
    void savedLogHidesTheKey();
};

void TestMainWindowTransfer::sendOutputThenReadBack()
{
    DeviceConfig known;
    known.Outputs[1].Name = "Reception";
    known.Outputs[1].MaxLevel = 5;
    known.Outputs[1].Level = 20;
    known.Outputs[1].MinLevel = 50;
    known.Eq[1].Treble = 2;
    known.Groups[0] = GroupSettings{0x0F, true};
    known.Inputs[3].Name = "CD";
    known.Inputs[3].Gain = 3;
    known.System.EMSource = 9;
    known.System.ZoneOffset = 15;
    known.System.MicGates = 0x5;

    SimulatedLine line;
    line.Mixer.SetConfig(known);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Nothing asks or tells anything but the question before the read.
    ModalScript noMessages;

    // Zone 3 gets a new name and level on the page and is sent on its own.
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    Choose(w, "ZoneSelectComboBox", 2);
    QLineEdit *name = Find<QLineEdit>(w, "ZoneEdit");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Foyer"));
    Choose(w, "LevelComboBox", 10);
    QTest::mouseClick(Find<QPushButton>(w, "SendOutputButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(w.isEnabled());
    const QString log = w.Log().Edit()->toPlainText();
    QVERIFY(log.contains(QStringLiteral("<Z3")));
    QVERIFY(log.contains(QStringLiteral("<z3")));
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("Zone 3 sent: 27 commands, all answered."));
    QVERIFY(noMessages.Done());

    // The read replaces the pages, with their unsaved edits: it asks first.
    noMessages.Answer(QMessageBox::Yes);
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(w.isEnabled());
    QVERIFY(noMessages.Done());
    QCOMPARE(noMessages.Texts, QStringList{QStringLiteral("Ok to overwrite current config")});
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("Read QVR1: 239 queries answered."));
    QCOMPARE(w.Config().System.DeviceVersion, QByteArray("1.05"));
    QVERIFY(w.State().Modified);
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlo Utility Tool *"));

    // What was sent came back, and so did the file the mixer was loaded from.
    QCOMPARE(name->text(), QStringLiteral("Foyer"));
    QCOMPARE(Find<QComboBox>(w, "LevelComboBox")->currentText(), QStringLiteral("-10"));
    Choose(w, "ZoneSelectComboBox", 1);
    QCOMPARE(name->text(), QStringLiteral("Reception"));
    QCOMPARE(Find<QComboBox>(w, "LevelComboBox")->currentText(), QStringLiteral("-20"));
    QCOMPARE(Find<QComboBox>(w, "MaxLevelComboBox")->currentText(), QStringLiteral("-5"));
    QCOMPARE(Find<QComboBox>(w, "MinLevelComboBox")->currentText(), QStringLiteral("-50"));
    QCOMPARE(Find<QComboBox>(w, "TrebleComboBox")->currentText(), QStringLiteral("+10"));
    Choose(w, "ZoneSelectComboBox", 8);
    QVERIFY(Find<QCheckBox>(w, "GroupMember4CheckBox")->isChecked());
    QVERIFY(!Find<QCheckBox>(w, "GroupMember5CheckBox")->isChecked());
    QVERIFY(Find<QCheckBox>(w, "GroupEnabledCheckBox")->isChecked());
    Choose(w, "InputSelectComboBox", 3);
    QCOMPARE(Find<QLineEdit>(w, "InputEdit")->text(), QStringLiteral("CD"));
    QCOMPARE(Find<QComboBox>(w, "InputGainComboBox")->currentText(), QStringLiteral("+9"));
    QCOMPARE(Find<QComboBox>(w, "EMSourceComboBox")->currentText(), QStringLiteral("Mic 1"));
    QCOMPARE(Find<QComboBox>(w, "HLXOffsetComboBox")->currentText(), QStringLiteral("120"));
    QVERIFY(Find<QCheckBox>(w, "MicGateCheckBox3")->isChecked());
    QVERIFY(!Find<QCheckBox>(w, "MicGateCheckBox2")->isChecked());
}

void TestMainWindowTransfer::cancelDuringSendAllOutputs()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The refusal of a close request, then what the cancel left.
    ModalScript script;
    script.Answer(QMessageBox::Ok).Answer(QMessageBox::Ok);

    // The line stops before the fourth reply; meanwhile the window is
    // disabled, shows the hourglass and, after its delay, the progress.
    constexpr int HeldAt = 4;
    line.Hold->HoldAt = HeldAt;
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    QTest::mouseClick(Find<QPushButton>(w, "SendAllOutputButton"), Qt::LeftButton);
    QVERIFY(line.Hold->WaitHeld(10000));
    QVERIFY(!w.isEnabled());
    QCOMPARE(w.cursor().shape(), Qt::WaitCursor);
    QTRY_VERIFY(w.Transfer().ProgressDialog());
    QProgressDialog *progress = w.Transfer().ProgressDialog();
    QCOMPARE(progress->value(), HeldAt - 1);
    // A close request is refused while the transfer runs.
    QVERIFY(!w.close());
    QTRY_COMPARE(script.Texts.size(), 1);
    QVERIFY(script.Texts.first().startsWith(QStringLiteral("A transfer to the QVR-1 is running.")));
    auto *cancel = progress->findChild<QPushButton *>();
    QVERIFY(cancel && cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    line.Hold->Release();

    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(w.isVisible());
    QVERIFY(w.isEnabled());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(w.findChildren<QProgressDialog *>().isEmpty());
    // A half-written mixer is worth a box, and the status bar keeps it.
    const QString cancelled = QStringLiteral(
        "Send All Outputs was cancelled after 4 of 310 commands: zone 1 was sent in part, the rest not.");
    QTRY_VERIFY(script.Done());
    QCOMPARE(script.Texts.at(1), cancelled);
    QCOMPARE(w.TransferOutcomeText(), cancelled);

    QByteArrayList all;
    QVERIFY(CommandExport::RecordSendAll(w.Config(), all).Ok);
    QByteArrayList logged;
    for (const QString &text : w.Log().Edit()->toPlainText().split(QLatin1Char('\n'))) {
        if (all.contains(text.toLatin1()))
            logged << text.toLatin1();
    }
    // The exchange under way when Cancel came finished; nothing went after
    // it, and the mixer received exactly what the log shows.
    QCOMPARE(logged, all.mid(0, HeldAt));
    QCOMPARE(line.Mixer.FramesReceived(), HeldAt);
}

void TestMainWindowTransfer::versionWarningShowsWhileTheReadGoesOn()
{
    // A mixer that stops answering: the version query fails, and with the
    // version known from before the read goes on until it cannot.
    SimulatedLine line;
    line.Mixer.Options().Silent = true;
    TLogoAppForm w(line.TakeWorker());
    w.Config().System.DeviceVersion = "1.05";
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    line.Hold->HoldAt = 10;
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    QVERIFY(line.Hold->WaitHeld(10000));
    // The warning is up while the transfer is still running, and takes
    // its OK although the main window is disabled.
    QMessageBox *warning = nullptr;
    QTRY_VERIFY((warning = [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (box && box->isVisible())
                return box;
        }
        return static_cast<QMessageBox *>(nullptr);
    }()));
    QVERIFY(w.Transfer().IsRunning());
    QCOMPARE(warning->text(), ReadBack::VersionError());
    QVERIFY(warning->isEnabled());
    QVERIFY(!w.isEnabled());

    // The message that ends the read comes only once the warning is
    // answered, so they come in the order they happened.
    line.Hold->Release();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    ModalScript script;
    script.Answer(QMessageBox::Ok).Answer(QMessageBox::Ok);
    QTRY_VERIFY(script.Done());
    QCOMPARE(script.Texts.size(), 2);
    QCOMPARE(script.Texts.at(0), ReadBack::VersionError());
    QVERIFY(script.Texts.at(1).startsWith(QStringLiteral("Reading stopped at")));
    QVERIFY(w.isEnabled());
    QVERIFY(!w.State().Modified);
}

void TestMainWindowTransfer::shortTransferEndsBeforeItsMessage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("portOpen");
    QTest::newRow("Get Version from a silent mixer") << QStringLiteral("VersionButton") << true;
    QTest::newRow("Set Defaults with no port open") << QStringLiteral("SetDefaultButton") << false;
}

void TestMainWindowTransfer::shortTransferEndsBeforeItsMessage()
{
    QFETCH(QString, button);
    QFETCH(bool, portOpen);

    SimulatedLine line;
    line.Mixer.Options().Silent = true;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (!portOpen) {
        // COM5 does not exist: the line is closed.
        bool closed = false;
        w.Worker().Queue(
            [](CommandChannel &channel) {
                channel.Port().Close();
                return Result::Success();
            },
            &w, [&closed](const Result &) { closed = true; });
        QTRY_VERIFY(closed);
    }

    // When the error shows, the transfer has ended and its progress dialog
    // is gone for good; the box takes its OK.
    int progressDialogs = -1;
    bool enabled = false;
    QStringList texts;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &w, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The question before Set Defaults is answered below.
        if (!box || !box->isVisible() || box->icon() == QMessageBox::Question)
            return;
        progressDialogs = int(w.findChildren<QProgressDialog *>().size());
        enabled = w.isEnabled();
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    watch.start(5);
    if (button == QLatin1String("SetDefaultButton"))
        AnswerNextQuestion(QMessageBox::Yes);
    QTest::mouseClick(Find<QPushButton>(w, qPrintable(button)), Qt::LeftButton);
    QTRY_COMPARE(texts.size(), 1);
    QCOMPARE(progressDialogs, 0);
    QVERIFY(enabled);
    QVERIFY(!w.Transfer().IsRunning());
}

// The Mixer menu and the keys of the buttons that talk to the mixer: none
// takes a key of the described menus or the log's Ctrl+F.
void TestMainWindowTransfer::mixerMenuAndKeys()
{
    DeviceConfig mixer;
    mixer.Outputs[5].Name = "Terrace";
    mixer.System.EMSource = 3;
    SimulatedLine line;
    line.Mixer.SetConfig(mixer);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    QStringList menus;
    for (QAction *menu : w.menuBar()->actions())
        menus << menu->menu()->objectName();
    QCOMPARE(menus, (QStringList{"FileMenu", "EditMenu", "ViewMenu", "PortMenu", "MixerMenu", "HelpMenu"}));
    QStringList items;
    for (QAction *item : Find<QMenu>(w, "MixerMenu")->actions())
        items << item->text() + QLatin1Char(' ') + item->shortcut().toString();
    QCOMPARE(items, (QStringList{"&Get Version ", " ", "Send &All... F9", "Send &Changes F5", "&Verify After Send ",
                                 "Send Aga&in ", "&Read QVR1 F6", "Compare with &Mixer... ", " ", "&Live Ctrl+L", " ",
                                 "Set &Defaults... ", "Rese&t QVR1... "}));
    QCOMPARE(Find<QAction>(w, "LogWindowMenuItem")->shortcut(), QKeySequence(Qt::Key_F8));
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_F)};
    for (QAction *item : w.findChildren<QAction *>()) {
        if (item->shortcut().isEmpty())
            continue;
        QVERIFY2(!keys.contains(item->shortcut()), qPrintable(item->shortcut().toString()));
        keys << item->shortcut();
    }

    // F6 reads the mixer into the pages, with no question.
    {
        ModalScript noQuestion;
        QTest::keyClick(&w, Qt::Key_F6);
        QVERIFY(w.Transfer().IsRunning());
        QTRY_VERIFY(!w.Transfer().IsRunning());
        QVERIFY(noQuestion.Done());
    }
    QCOMPARE(w.Config().Outputs[5].Name, QByteArray("Terrace"));

    // F9 asks as Send All does; its OK sends the pages to the mixer.
    w.Config().Outputs[6].Name = "Pool";
    w.Config().System.EMLevel = 12;
    for (const char *answer : {"Cancel", "OK"}) {
        ModalScript script;
        script.Press(QStringLiteral("TSendDlg"), QLatin1String(answer));
        // As the desktop does once the question has gone.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F9);
        QVERIFY(script.Done());
        QCOMPARE(w.Transfer().IsRunning(), qstrcmp(answer, "OK") == 0);
    }
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(line.Mixer.Config().Outputs[6].Name, QByteArray("Pool"));
    QCOMPARE(line.Mixer.Config().System.EMLevel, 12);

    // Ctrl+L switches Live on and off as its check box does; the pages hold
    // what the mixer holds, so it asks nothing.
    {
        ModalScript noQuestion;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *live = Find<QCheckBox>(w, "LiveCheckBox");
        QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(live->isChecked());
        QVERIFY(w.Live().IsOn());
        QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(!live->isChecked());
        QVERIFY(!w.Live().IsOn());
        QVERIFY(noQuestion.Done());
    }

    // F8 shows the log, and hides it again from the log itself.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F8);
    QVERIFY(w.Log().isVisible());
    w.Log().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.Log()));
    QTest::keyClick(&w.Log(), Qt::Key_F8);
    QVERIFY(!w.Log().isVisible());
    QVERIFY(!Find<QAction>(w, "LogWindowMenuItem")->isChecked());
}

// The progress blocks only the main window: the log can be scrolled,
// searched and copied while the line is held in the middle of a send, and
// it keeps the place the user scrolled to as the rest comes in.
void TestMainWindowTransfer::logUsableWhileATransferRuns()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Find<QAction>(w, "LogWindowMenuItem")->trigger();
    TLogDlog &log = w.Log();
    QVERIFY(QTest::qWaitForWindowExposed(&log));

    constexpr int HeldAt = 40;
    line.Hold->HoldAt = HeldAt;
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    QTest::mouseClick(Find<QPushButton>(w, "SendAllOutputButton"), Qt::LeftButton);
    QVERIFY(line.Hold->WaitHeld(10000));
    // The exchanges before, and the held command waiting for its reply.
    QTRY_COMPARE(log.Edit()->document()->blockCount(), 2 * (HeldAt - 1) + 1 + 1);
    QTRY_VERIFY(w.Transfer().ProgressDialog());
    QVERIFY(!w.isEnabled());

    // Clicks reach the log past the progress dialog.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(Find<QPushButton>(log, "CopyAllButton"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), log.Edit()->toPlainText());
    QVERIFY(log.Edit()->toPlainText().startsWith(QStringLiteral("<Z1")));

    log.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&log));
    log.Edit()->setFocus();
    QScrollBar *down = log.Edit()->verticalScrollBar();
    QVERIFY(down->maximum() > 0);
    QCOMPARE(down->value(), down->maximum());
    QTest::keyClick(log.Edit(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(down->value(), 0);

    QTest::keyClick(log.Edit(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(log.FindEdit()->hasFocus());
    QTest::keyClicks(log.FindEdit(), QStringLiteral("<z2,"));
    QTest::keyClick(log.FindEdit(), Qt::Key_Return);
    QCOMPARE(log.Edit()->textCursor().selectedText(), QStringLiteral("<Z2,"));
    QTest::mouseClick(Find<QPushButton>(log, "CopyButton"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<Z2,"));
    const int place = down->value();
    QVERIFY(place < down->maximum());

    line.Hold->Release();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(log.Edit()->document()->blockCount() > 2 * HeldAt);
    QCOMPARE(down->value(), place);
}

// With "Times" checked, every command in the log carries the time of day it
// went out, as the line thread saw it, and every reply the time it came in.
void TestMainWindowTransfer::logShowsWhenCommandsWentOut()
{
    SettingsStore().remove(QStringLiteral("LogTimes"));
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TLogDlog &log = w.Log();
    Find<QCheckBox>(log, "TimesCheckBox")->setChecked(true);

    const QTime before = QTime::currentTime();
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(0);
    QTest::mouseClick(Find<QPushButton>(w, "SendInputButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    const QTime after = QTime::currentTime();

    // Commands and replies alike carry the time they came in.
    const QRegularExpression stamped(QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d) <[Ll]1"));
    int commands = 0;
    int replies = 0;
    QTime last = before;
    for (QTextBlock block = log.Edit()->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch match = stamped.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        const QTime at = QTime::fromString(match.captured(1), QStringLiteral("hh:mm:ss.zzz"));
        QVERIFY2(last.msecsTo(at) >= 0 && at.msecsTo(after) >= 0, qPrintable(text));
        last = at;
        if (text.mid(13).startsWith(QLatin1String("<l1"))) {
            QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(0, 128, 0));
            ++replies;
        } else {
            ++commands;
        }
    }
    QVERIFY(commands >= 2);
    QVERIFY(replies >= 2);

    // Unticked, the whole log shows no times.
    Find<QCheckBox>(log, "TimesCheckBox")->setChecked(false);
    for (QTextBlock block = log.Edit()->document()->begin(); block.isValid(); block = block.next())
        QVERIFY2(!stamped.match(block.text()).hasMatch(), qPrintable(block.text()));
}

// The key goes to the mixer in the clear and nowhere else: a saved log of a
// key change holds the command with its digits hidden.
void TestMainWindowTransfer::savedLogHidesTheKey()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto noMessages = std::make_unique<ModalScript>();
    ConfigPages &pages = w.Pages();
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(2);
    const std::pair<QLineEdit *, QString> keys[] = {
        {pages.OldKeyEdit(), QString::fromLatin1(MixerSimulator::FactoryInstallerKey)},
        {pages.NewKeyEdit(), QStringLiteral("2671")},
        {pages.NewKeyRepeatEdit(), QStringLiteral("2671")}};
    for (const auto &[edit, text] : keys) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    QTest::mouseClick(Find<QPushButton>(w, "SendKeyButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(noMessages->Done());
    noMessages.reset();
    QCOMPARE(line.Mixer.InstallerKey(), QByteArray("2671"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key.txt"));
    {
        ModalScript script;
        script.PickFile(QStringLiteral("SaveLogDialog"), path);
        QTest::mouseClick(Find<QPushButton>(w.Log(), "SaveLogButton"), Qt::LeftButton);
        QTRY_VERIFY(script.Done());
    }
    const QByteArray saved = ReadBytes(path);
    QVERIFY2(saved.contains("SY,K"), saved.constData());
    QVERIFY2(!saved.contains(MixerSimulator::FactoryInstallerKey), saved.constData());
    QVERIFY2(!saved.contains("2671"), saved.constData());
}

QVR_TEST_MAIN(TestMainWindowTransfer)
#include "tst_mainwindow_transfer.moc"
