// What the window knows the mixer holds, against the simulator library on a
// line in virtual time: Send Changes and the marks after a read, the rules
// that make the mixer's state unknown, Compare with Mixer and its three
// ways out, Verify after Send All, and the backup every read leaves.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "Backups.h"
#include "ConfigFile.h"
#include "ConfigPages.h"
#include "MessageBoxCatcher.h"
#include "ModalScript.h"
#include "ReadBack.h"
#include "SettingsStore.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TCompareDlg.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "TestFiles.h"
#include "TransferDialog.h"
#include "Transfers.h"
#include "WindowControls.h"

namespace {

const QString NotKnown = QStringLiteral("what the QVR-1 holds is not known");
const QString Holds = QStringLiteral("the QVR-1 holds what the pages show");
const QString HeldAfterSend = QStringLiteral("Verify After Send: the QVR-1 holds exactly what was sent.");

QString StateText(QWidget &w)
{
    return Find<QLabel>(w, "MixerStateLabel")->text();
}

// What the dialog said and which of its buttons was pressed.
struct Comparison
{
    QString Title;
    QString Summary;
    QStringList Differences;
    bool TakeOffered = false;
};

std::function<void(QWidget *)> Answer(Comparison &seen, const QString &button)
{
    return [&seen, button](QWidget *w) {
        auto *dialog = qobject_cast<TCompareDlg *>(w);
        if (!dialog)
            return;
        seen = {dialog->windowTitle(), dialog->Summary(), dialog->Differences(),
                Find<QPushButton>(*dialog, "TakeMixerValuesButton")->isVisible()};
        Find<QPushButton>(*dialog, qPrintable(button))->click();
    };
}

} // namespace

class TestMainWindowMixer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sendChangesAfterARead();
    void whatMakesTheMixerUnknown_data();
    void whatMakesTheMixerUnknown();
    void compareWithMixer_data();
    void compareWithMixer();
    void verifyAfterSendAll();
    void verifyAfterSendInTheMenu();
    void backupThatCannotBeWritten();
    void openBackup();

private:
    // Reads the mixer through the window's button and waits for the end.
    static bool ReadThroughTheWindow(TLogoAppForm &w);

    QTemporaryDir m_dir;
};

void TestMainWindowMixer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The backups of this run's reads go to a data folder of its own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

void TestMainWindowMixer::init()
{
    QSettings settings = SettingsStore();
    settings.remove(QStringLiteral("Verify"));
}

bool TestMainWindowMixer::ReadThroughTheWindow(TLogoAppForm &w)
{
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    return QTest::qWaitFor([&w] { return !w.Transfer().IsRunning(); }, 10000);
}

void TestMainWindowMixer::sendChangesAfterARead()
{
    DeviceConfig held;
    held.Outputs[2].Name = "Foyer";
    SimulatedLine line;
    line.Mixer.SetConfig(held);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ModalScript noMessages;

    // Beside Send All, in the strip below the pages.
    auto *sendAll = Find<QPushButton>(w, "SendButton");
    auto *sendChanges = Find<QPushButton>(w, "SendChangesButton");
    QCOMPARE(sendChanges->text(), QStringLiteral("Send &Changes"));
    QCOMPARE(sendChanges->parentWidget(), sendAll->parentWidget());
    QVERIFY(sendChanges->x() > sendAll->x() && sendChanges->x() < Find<QPushButton>(w, "ReadQvr1Button")->x());

    // Nothing is known at the start: every entry is marked.
    QCOMPARE(StateText(w), NotKnown);
    for (int o = 0; o < OutputCount; ++o)
        QVERIFY(!w.Pages().OutputMark(o).isEmpty());

    const QStringList backupsBefore = Backups::List();
    QVERIFY(ReadThroughTheWindow(w));
    QCOMPARE(StateText(w), Holds);
    for (int o = 0; o < OutputCount; ++o)
        QVERIFY2(w.Pages().OutputMark(o).isEmpty(), qPrintable(w.Pages().OutputMark(o)));
    QCOMPARE(Backups::List().size(), backupsBefore.size() + 1);
    QVERIFY2(Backups::List().first().endsWith(QStringLiteral("_COM1.qvx")), qPrintable(Backups::List().first()));

    // One level edited: its zone is marked, its text stays the zone's name.
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    Choose(w, "ZoneSelectComboBox", 2);
    Choose(w, "LevelComboBox", 10);
    QCOMPARE(StateText(w), QStringLiteral("1 part differs from the QVR-1"));
    QCOMPARE(w.Pages().OutputMark(2), QStringLiteral("Differs from what the QVR-1 holds"));
    QVERIFY(w.Pages().OutputMark(3).isEmpty());
    QVERIFY(w.Pages().InputMark(0).isEmpty());
    QCOMPARE(Find<QComboBox>(w, "ZoneSelectComboBox")->itemText(2), QStringLiteral("Zone 3"));
    QCOMPARE(Find<QComboBox>(w, "ZoneSelectComboBox")->currentText(), QStringLiteral("Zone 3"));
    QCOMPARE(Find<QLabel>(w, "MixerStateLabel")->toolTip(), QStringLiteral("1 part differs from the QVR-1: Zone 3"));

    line.Mixer.ClearArrivals();
    QTest::mouseClick(sendChanges, Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(Received(line.Mixer), QByteArray("<Z3.MU,L10/>"));
    QCOMPARE(line.Mixer.Config().Outputs[2].Level, 10);
    QCOMPARE(StateText(w), Holds);
    QVERIFY(w.Pages().OutputMark(2).isEmpty());

    // The shortcut, with nothing left to send.
    line.Mixer.ClearArrivals();
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("The QVR-1 already holds these settings."));
    QVERIFY(!w.Transfer().IsRunning());
    QCOMPARE(line.Mixer.Arrivals().size(), 0);
    QVERIFY(noMessages.Done());
}

void TestMainWindowMixer::whatMakesTheMixerUnknown_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("state");
    QTest::newRow("Reset QVR1") << "ResetButton" << NotKnown;
    // The mixer may load its defaults at any later power-up.
    QTest::newRow("Set Defaults") << "SetDefaultButton" << NotKnown;
    QTest::newRow("another port") << "Com2MenuItem"
                                  << QStringLiteral("the port changed: what the QVR-1 holds is not known");
    QTest::newRow("a read that failed") << "silent read" << NotKnown;
    QTest::newRow("Send Key") << "SendKeyButton" << Holds;
    QTest::newRow("Get Version") << "VersionButton" << Holds;
    // Another mixer on the same line.
    QTest::newRow("Get Version of another version")
        << "VersionButton 1.06"
        << QStringLiteral("the QVR-1 answered version 1.06, not 1.05: what it holds is not known");
}

void TestMainWindowMixer::whatMakesTheMixerUnknown()
{
    QFETCH(QString, action);
    QFETCH(QString, state);
    const bool known = state == Holds;

    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxCatcher boxes;
    boxes.LeaveQuestions = true;
    QVERIFY(ReadThroughTheWindow(w));
    QCOMPARE(StateText(w), Holds);

    if (action == QLatin1String("silent read")) {
        line.Mixer.Options().Silent = true;
        // As if what was read had been saved: no question before the read.
        w.ClearModified();
        QVERIFY(ReadThroughTheWindow(w));
        QTRY_COMPARE(boxes.Texts.size(), 2); // the version, then where it stopped
    } else if (action == QLatin1String("Com2MenuItem")) {
        w.findChild<QAction *>(action)->trigger();
        QTRY_VERIFY(w.CheckedPort() == 2);
    } else {
        if (action.startsWith(QLatin1String("VersionButton "))) {
            line.Mixer.SetVersion(action.section(QLatin1Char(' '), 1).toLatin1());
            action = QStringLiteral("VersionButton");
        }
        if (action == QLatin1String("SendKeyButton")) {
            w.Pages().OldKeyEdit()->setText(QStringLiteral("5768"));
            w.Pages().NewKeyEdit()->setText(QStringLiteral("1234"));
            w.Pages().NewKeyRepeatEdit()->setText(QStringLiteral("1234"));
        }
        const int before = line.Mixer.FramesReceived();
        if (action == QLatin1String("ResetButton") || action == QLatin1String("SetDefaultButton"))
            AnswerNextQuestion(QMessageBox::Yes);
        emit Find<QPushButton>(w, qPrintable(action))->clicked();
        QTRY_VERIFY(!w.Transfer().IsRunning());
        QCOMPARE(line.Mixer.FramesReceived(), before + 1);
    }
    QCOMPARE(StateText(w), state);
    QCOMPARE(w.Pages().InputMark(4).isEmpty(), known);
}

void TestMainWindowMixer::compareWithMixer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("levelAfter"); // zone 3 on the pages
    QTest::addColumn<int>("mixerLevelAfter");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::addColumn<QString>("stateAfter");
    QTest::addColumn<QString>("read"); // what the question box is answered
    QTest::addColumn<int>("queries");

    // The part on the page alone: the version and zone 3's 18 queries, and
    // only zone 3 known after.
    QTest::newRow("zone 3, close") << "CloseButton"
                                   << "-61" << 12 << false << "1 part differs from the QVR-1; 20 parts not known"
                                   << "Zone 3" << 19;
    QTest::newRow("zone 3, take the mixer's values")
        << "TakeMixerValuesButton"
        << "-12" << 12 << true << "Zone 3: the QVR-1 holds what the pages show; 20 parts not known"
        << "Zone 3" << 19;
    QTest::newRow("close") << "CloseButton"
                           << "-61" << 12 << false << "1 part differs from the QVR-1"
                           << "Whole Mixer" << ReadBack::CurrentDeviceCommands;
    QTest::newRow("take the mixer's values")
        << "TakeMixerValuesButton"
        << "-12" << 12 << true << Holds << "Whole Mixer" << ReadBack::CurrentDeviceCommands;
    QTest::newRow("send the changes") << "SendPageValuesButton"
                                      << "-61" << 61 << false << Holds << "Whole Mixer"
                                      << ReadBack::CurrentDeviceCommands;
}

void TestMainWindowMixer::compareWithMixer()
{
    QFETCH(QString, button);
    QFETCH(QString, levelAfter);
    QFETCH(int, mixerLevelAfter);
    QFETCH(bool, modifiedAfter);
    QFETCH(QString, stateAfter);
    QFETCH(QString, read);
    QFETCH(int, queries);

    DeviceConfig held;
    held.Outputs[2].Level = 12;
    SimulatedLine line;
    line.Mixer.SetConfig(held);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    Choose(w, "ZoneSelectComboBox", 2);
    QVERIFY(!w.State().Modified);

    Comparison seen;
    ModalScript script;
    QString question;
    script
        .Inspect(QStringLiteral("CompareQuestionBox"),
                 [&question, read](QWidget *box) {
                     question = static_cast<QMessageBox *>(box)->text();
                     for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
                         if (b->text() == read)
                             b->click();
                     }
                 })
        .Inspect(QStringLiteral("TCompareDlg"), Answer(seen, button));
    line.Mixer.ClearArrivals();
    w.findChild<QAction *>(QStringLiteral("CompareItem"))->trigger();
    QTRY_VERIFY(script.Done());
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(question, QStringLiteral("Compare the pages with the whole QVR-1 (about 48 s), or with Zone 3 alone "
                                      "(about 4 s)?"));
    const QByteArray asked = Received(line.Mixer);
    QCOMPARE(asked.count("Q/>"), queries);

    QCOMPARE(seen.Title, QStringLiteral("Compare with Mixer"));
    // A part alone is named, as the status bar names it.
    QCOMPARE(seen.Summary, read == QLatin1String("Zone 3")
                               ? QStringLiteral("Zone 3: the QVR-1 differs from the pages in 1 setting:")
                               : QStringLiteral("The QVR-1 differs from the pages in 1 setting:"));
    QCOMPARE(seen.Differences, QStringList{QStringLiteral("Zone 3 Level: pages -61 dB, mixer -12 dB")});
    QCOMPARE(Find<QComboBox>(w, "LevelComboBox")->currentText(), levelAfter);
    QCOMPARE(line.Mixer.Config().Outputs[2].Level, mixerLevelAfter);
    QCOMPARE(w.State().Modified, modifiedAfter);
    QCOMPARE(StateText(w), stateAfter);
    // The read writes nothing; sending the pages' values writes their one
    // difference.
    const QByteArray received = Received(line.Mixer);
    QCOMPARE(received.count("/>") - received.count("Q/>"), mixerLevelAfter == 61 ? 1 : 0);
}

void TestMainWindowMixer::verifyAfterSendAll()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int sendAll = Transfers::Plan([&w](CommandChannel &c) { return Transfers::SendAll(c, w.Config()); }).Commands;

    // Verify is ticked in the confirmation, and kept. The mixer holds what
    // was sent: the status bar and the log say so, no box.
    {
        ModalScript script;
        script.Inspect(QStringLiteral("TSendDlg"), [](QWidget *dialog) {
            auto *verify = Find<QCheckBox>(*dialog, "VerifyCheckBox");
            QCOMPARE(verify->text(), QStringLiteral("Verify"));
            verify->setChecked(true);
            Find<QPushButton>(*dialog, "OKBtn")->click();
        });
        QTest::mouseClick(Find<QPushButton>(w, "SendButton"), Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        QTRY_COMPARE_WITH_TIMEOUT(w.TransferOutcomeText(), HeldAfterSend, 20000);
        QVERIFY(w.Log().Lines().contains(HeldAfterSend.toLatin1()));
        QCOMPARE(line.Mixer.FramesReceived(), sendAll + ReadBack::CurrentDeviceCommands);
        QVERIFY(script.Unexpected.isEmpty());
        QCOMPARE(SettingsStore().value(QStringLiteral("Verify")).toBool(), true);
    }

    {
        // Someone turns zone 8 down at the mixer between the send and the
        // read that checks it: the check says so.
        line.Hold->HoldAt = 2 * sendAll + ReadBack::CurrentDeviceCommands + 1;
        Comparison second;
        ModalScript again;
        again.Press(QStringLiteral("TSendDlg"), QStringLiteral("OK"))
            .Inspect(QStringLiteral("TCompareDlg"), Answer(second, QStringLiteral("CloseButton")));
        QTest::mouseClick(Find<QPushButton>(w, "SendButton"), Qt::LeftButton);
        // The window must go on meanwhile: the check starts from it.
        bool held = false;
        QTRY_VERIFY_WITH_TIMEOUT(held || (held = line.Hold->WaitHeld(0)), 10000);
        DeviceConfig changed = line.Mixer.Config();
        changed.Outputs[7].Level = 0;
        line.Mixer.SetConfig(changed);
        line.Hold->Release();
        QTRY_VERIFY(again.Done());
        QCOMPARE(second.Summary, QStringLiteral("The QVR-1 does not hold what was sent, in 1 setting:"));
        QCOMPARE(second.Differences, QStringList{QStringLiteral("Zone 8 Level: pages -61 dB, mixer 0 dB")});
        QVERIFY(second.TakeOffered);
        QTRY_VERIFY(!w.Transfer().IsRunning());
        QCOMPARE(StateText(w), QStringLiteral("1 part differs from the QVR-1"));
    }

    // Send Changes, zone 3 edited too: Verify reads back the two levels
    // sent, not the whole mixer.
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    Choose(w, "ZoneSelectComboBox", 2);
    Choose(w, "LevelComboBox", 20);
    line.Mixer.ClearArrivals();
    ModalScript changes;
    QTRY_VERIFY(w.isEnabled() && Find<QPushButton>(w, "SendChangesButton")->isEnabled());
    QTest::mouseClick(Find<QPushButton>(w, "SendChangesButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.TransferOutcomeText(), HeldAfterSend, 20000);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(changes.Unexpected.isEmpty());
    QCOMPARE(Received(line.Mixer), QByteArray("<Z3.MU,L20/><Z8.MU,L61/><SY,VQ/><Z3.MU,LQ/><Z8.MU,LQ/>"));
    QCOMPARE(StateText(w), Holds);
}

// Mixer > Verify After Send is the confirmation's Verify box under another
// name: ticking one ticks the other, the setting keeps it, and Send Changes
// then reads back what it sent.
void TestMainWindowMixer::verifyAfterSendInTheMenu()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *item = Find<QAction>(w, "VerifyAfterSendItem");
    auto *box = w.findChild<QCheckBox *>(QStringLiteral("VerifyCheckBox"));
    QVERIFY(box);
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked() && !box->isChecked());

    item->trigger();
    QVERIFY(box->isChecked());
    QCOMPARE(SettingsStore().value(QStringLiteral("Verify")).toBool(), true);
    box->setChecked(false);
    QVERIFY(!item->isChecked());
    QCOMPARE(SettingsStore().value(QStringLiteral("Verify")).toBool(), false);
    box->setChecked(true);
    QVERIFY(item->isChecked());
    {
        // The next window starts with it as it was left.
        SimulatedLine nextLine;
        TLogoAppForm next(nextLine.TakeWorker());
        QVERIFY(Find<QAction>(next, "VerifyAfterSendItem")->isChecked());
    }

    QVERIFY(ReadThroughTheWindow(w));
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    Choose(w, "ZoneSelectComboBox", 2);
    Choose(w, "LevelComboBox", 10);
    line.Mixer.ClearArrivals();
    ModalScript script;
    QTest::keyClick(&w, Qt::Key_F5);
    QTRY_COMPARE_WITH_TIMEOUT(w.TransferOutcomeText(), HeldAfterSend, 20000);
    QVERIFY(script.Unexpected.isEmpty());
    const QByteArray received = Received(line.Mixer);
    QVERIFY2(received.startsWith("<Z3.MU,L10/>"), received.constData());
    // The write, then the version and the one setting read back.
    QCOMPARE(line.Mixer.Arrivals().size(), 3);
    QTRY_VERIFY(!w.Transfer().IsRunning());

    // Cleared in the menu, Send Changes reads nothing back.
    item->trigger();
    QVERIFY(!box->isChecked());
    Choose(w, "LevelComboBox", 12);
    line.Mixer.ClearArrivals();
    QTest::mouseClick(Find<QPushButton>(w, "SendChangesButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(Received(line.Mixer), QByteArray("<Z3.MU,L12/>"));
    QVERIFY(script.Unexpected.isEmpty());
}

void TestMainWindowMixer::backupThatCannotBeWritten()
{
#ifdef Q_OS_WIN
    QSKIP("the data folder follows XDG_DATA_HOME only on Linux");
#endif
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QVERIFY(QDir().mkpath(QFileInfo(Backups::Folder()).path()));
    QVERIFY(WriteBytes(Backups::Folder(), "in the way"));

    DeviceConfig held;
    held.Inputs[1].Name = "Radio";
    SimulatedLine line;
    line.Mixer.SetConfig(held);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ModalScript noMessages;
    const bool read = ReadThroughTheWindow(w);
    qputenv("XDG_DATA_HOME", before);
    QVERIFY(read);
    // The read lands all the same; only the status bar tells.
    QCOMPARE(w.Config().Inputs[1].Name, QByteArray("Radio"));
    QCOMPARE(StateText(w), Holds);
    QVERIFY2(w.statusBar()->currentMessage().startsWith(
                 QStringLiteral("The backup of what was read could not be written to ")),
             qPrintable(w.statusBar()->currentMessage()));
    QVERIFY(noMessages.Done());
}

void TestMainWindowMixer::openBackup()
{
    DeviceConfig held;
    held.Outputs[5].Name = "Kept";
    SimulatedLine line;
    line.Mixer.SetConfig(held);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(ReadThroughTheWindow(w));
    const QString backup = Backups::List().first();
    w.ResetToDefaults();

    QString folder;
    ModalScript script;
    script
        .Inspect(QStringLiteral("OpenDialog"),
                 [&folder, &backup](QWidget *dialog) {
                     auto *open = qobject_cast<QFileDialog *>(dialog);
                     folder = open->directory().absolutePath();
                     open->selectFile(backup);
                     if (auto *name = open->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                         name->setText(backup);
                     static_cast<QDialog *>(open)->accept();
                 })
        // A backup opened offers to go back to the mixer; here it stays.
        .Press(QStringLiteral("SendBackupBox"), QStringLiteral("Not Now"));
    w.findChild<QAction *>(QStringLiteral("FileOpenBackupItem"))->trigger();
    QTRY_VERIFY(script.Done());
    QCOMPARE(folder, QDir(Backups::Folder()).absolutePath());
    QCOMPARE(w.Config().Outputs[5].Name, QByteArray("Kept"));
    // A save goes elsewhere: the backup stays the record of the read.
    QVERIFY(w.Files().ConfigFileName.isEmpty());
}

QVR_TEST_MAIN(TestMainWindowMixer)
#include "tst_mainwindow_mixer.moc"
