// The Edit menu's undo, redo and Copy Zone Settings To..., and File >
// Compare With File..., driven through the real window on the simulator
// library in virtual time: every edit on the pages is a step, a read, a
// file, New and a copy one step each; the keys reach the pages' own line
// edits first; with Live on an undo sends the old value; a file compares
// in Compare's words; and an opened backup offers to go back to the mixer.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "Backups.h"
#include "ConfigFile.h"
#include "ConfigPages.h"
#include "CopyZoneSettingsDialog.h"
#include "LiveMode.h"
#include "ModalScript.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TCompareDlg.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "WindowControls.h"

namespace {

// Short, so the tests do not wait; the real one is LiveMode::DefaultSettleMs.
constexpr int TestSettleMs = 20;

// The window on the simulator, active, on the OUTPUTS page with zone 3.
struct EditWindow
{
    explicit EditWindow(const DeviceConfig &held = DeviceConfig())
    {
        line.Mixer.SetConfig(held);
        window = std::make_unique<TLogoAppForm>(line.TakeWorker());
        window->show();
        window->activateWindow();
        window->Live().SetSettleMs(TestSettleMs);
        Find<QTabWidget>(*window, "PageControl")->setCurrentIndex(1);
        Choose(*window, "ZoneSelectComboBox", 2);
    }

    QAction *Item(const char *name) const
    {
        auto *item = window->findChild<QAction *>(QLatin1String(name));
        if (!item)
            qFatal("no item %s", name);
        return item;
    }
    bool Read()
    {
        QTest::mouseClick(Find<QPushButton>(*window, "ReadQvr1Button"), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !window->Transfer().IsRunning(); }, 10000);
    }
    int Level(const char *list = "LevelComboBox") const { return Find<QComboBox>(*window, list)->currentIndex(); }
    // The keys as the user presses them, to the control that has the focus.
    void Keys(QWidget *focus, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Z, modifiers);
    }
    void Undo(QWidget *focus) { Keys(focus); }
    void Redo(QWidget *focus) { Keys(focus, Qt::ControlModifier | Qt::ShiftModifier); }

    SimulatedLine line;
    std::unique_ptr<TLogoAppForm> window;
};

QStringList ItemTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class TestMainWindowEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageEditsAreSteps();
    void wholeChangesAreOneStep_data();
    void wholeChangesAreOneStep();
    void lineEditsKeepTheirKeys();
    void undoWithLiveSendsTheOldValue();
    void copyZoneSettings();
    void compareWithFile_data();
    void compareWithFile();
    void compareWithARefusedFile();
    void openedBackupOffersSend();

private:
    QTemporaryDir m_dir;
};

void TestMainWindowEdit::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The backups of this run's reads go to a data folder of its own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

void TestMainWindowEdit::pageEditsAreSteps()
{
    EditWindow f;
    TLogoAppForm &w = *f.window;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    ModalScript noMessages;
    QAction *undo = f.Item("EditUndoItem");
    QAction *redo = f.Item("EditRedoItem");
    QCOMPARE(ItemTexts(w.findChild<QMenu *>(QStringLiteral("EditMenu"))),
             (QStringList{"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "-", "Copy &Zone Settings To..."}));
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());

    // A limit that moves the level is one step, named by the limit.
    Choose(w, "LevelComboBox", 20);
    QCOMPARE(undo->text(), QStringLiteral("&Undo Zone 3 Level"));
    Choose(w, "MaxLevelComboBox", 30);
    QCOMPARE(f.Level(), 30);
    QCOMPARE(undo->text(), QStringLiteral("&Undo Zone 3 Max level"));
    Choose(w, "ZoneSelectComboBox", 4);
    // Saved: an undo is an edit again.
    w.ClearModified();

    // The undo brings zone 3 back into view with its values as they were.
    auto *source = Find<QComboBox>(w, "SourceComboBox");
    f.Undo(source);
    QCOMPARE(Find<QComboBox>(w, "ZoneSelectComboBox")->currentIndex(), 2);
    QCOMPARE(w.Config().Outputs[2].MaxLevel, 0);
    QCOMPARE(w.Config().Outputs[2].Level, 20);
    QCOMPARE(f.Level("MaxLevelComboBox"), 0);
    QCOMPARE(f.Level(), 20);
    QVERIFY(w.State().Modified);
    QCOMPARE(undo->text(), QStringLiteral("&Undo Zone 3 Level"));
    QCOMPARE(redo->text(), QStringLiteral("&Redo Zone 3 Max level"));
    f.Undo(source);
    QCOMPARE(w.Config().Outputs[2].Level, 61);
    QVERIFY(!undo->isEnabled());
    f.Undo(source);
    QCOMPARE(w.Config().Outputs[2].Level, 61);

    f.Redo(source);
    f.Redo(source);
    QCOMPARE(w.Config().Outputs[2].MaxLevel, 30);
    QCOMPARE(f.Level(), 30);
    QVERIFY(!redo->isEnabled());

    // A new edit drops what could be redone.
    undo->trigger();
    Choose(w, "SourceComboBox", 4);
    QVERIFY(!redo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("&Undo Zone 3 Source"));
    QVERIFY(noMessages.Done());
}

void TestMainWindowEdit::wholeChangesAreOneStep_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("step");
    QTest::newRow("read") << "read"
                          << "Read QVR1";
    QTest::newRow("open") << "open"
                          << "Open lobby.qvx";
    QTest::newRow("new") << "new"
                         << "New";
    QTest::newRow("the mixer's values taken") << "take"
                                              << "Take the Mixer's Values";
}

void TestMainWindowEdit::wholeChangesAreOneStep()
{
    QFETCH(QString, change);
    DeviceConfig other;
    other.Outputs[6].Level = 12;
    other.Inputs[3].Name = "Desk";
    other.System.EMSource = 9;
    const QString lobby = m_dir.filePath(QStringLiteral("lobby.qvx"));
    QVERIFY(SaveConfigFile(lobby, other).Ok);

    EditWindow f(other);
    TLogoAppForm &w = *f.window;
    ModalScript script;
    if (change == QLatin1String("new")) {
        // New after an edit: the edit is undone after New is.
        Choose(w, "LevelComboBox", 20);
        w.ClearModified();
    }
    const DeviceConfig before = w.Config();
    if (change == QLatin1String("read")) {
        QVERIFY(f.Read());
    } else if (change == QLatin1String("open")) {
        script.PickFile(QStringLiteral("OpenDialog"), lobby);
        f.Item("FileOpenItem")->trigger();
    } else if (change == QLatin1String("take")) {
        script.Press(QStringLiteral("CompareQuestionBox"), QStringLiteral("Whole Mixer"))
            .Press(QStringLiteral("TCompareDlg"), QStringLiteral("Take the Mixer's Values"));
        f.Item("CompareItem")->trigger();
    } else {
        f.Item("FileNewItem")->trigger();
    }
    QTRY_VERIFY(script.Done());
    QVERIFY(w.Config() != before);
    const DeviceConfig after = w.Config();
    QTEST(f.Item("EditUndoItem")->text().mid(6), "step");

    f.Item("EditUndoItem")->trigger();
    // What the mixer said it is stays: it is no edit.
    QCOMPARE(w.Config().System.DeviceVersion, after.System.DeviceVersion);
    DeviceConfig undone = before;
    undone.System.DeviceVersion = after.System.DeviceVersion;
    QCOMPARE(w.Config(), undone);
    const QByteArray shownName = before.Outputs[w.State().SelectedOutput].Name;
    QCOMPARE(Find<QLineEdit>(w, "ZoneEdit")->text(), QString::fromLatin1(shownName));
    f.Item("EditRedoItem")->trigger();
    QCOMPARE(w.Config(), after);
    QVERIFY(script.Done());
}

void TestMainWindowEdit::lineEditsKeepTheirKeys()
{
    EditWindow f;
    TLogoAppForm &w = *f.window;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    ModalScript noMessages;
    Choose(w, "LevelComboBox", 20);

    // In the name edit the keys undo its typing, not the level.
    auto *name = Find<QLineEdit>(w, "ZoneEdit");
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" Bar"));
    QCOMPARE(w.Config().Outputs[2].Name, QByteArray("Zone 3 Bar"));
    QCOMPARE(f.Item("EditUndoItem")->text(), QStringLiteral("&Undo Zone 3 Name"));
    f.Undo(name);
    QCOMPARE(name->text(), QStringLiteral("Zone 3"));
    QCOMPARE(w.Config().Outputs[2].Name, QByteArray("Zone 3"));
    QCOMPARE(w.Config().Outputs[2].Level, 20);
    // Typed back as it was: no step is left of it.
    QCOMPARE(f.Item("EditUndoItem")->text(), QStringLiteral("&Undo Zone 3 Level"));
    f.Redo(name);
    QCOMPARE(name->text(), QStringLiteral("Zone 3 Bar"));
    QCOMPARE(w.Config().Outputs[2].Level, 20);

    // The name typed is one step once the focus has left its edit.
    auto *level = Find<QComboBox>(w, "LevelComboBox");
    f.Undo(level);
    QCOMPARE(w.Config().Outputs[2].Name, QByteArray("Zone 3"));
    QCOMPARE(w.Config().Outputs[2].Level, 20);

    // A key edit keeps the keys as well.
    QLineEdit *key = w.Pages().OldKeyEdit();
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(2);
    key->clear();
    QTest::keyClicks(key, QStringLiteral("12"));
    f.Undo(key);
    QCOMPARE(w.Config().Outputs[2].Level, 20);
    QVERIFY(noMessages.Done());
}

void TestMainWindowEdit::undoWithLiveSendsTheOldValue()
{
    DeviceConfig held;
    held.Outputs[2].Level = 40;
    EditWindow f(held);
    TLogoAppForm &w = *f.window;
    ModalScript noMessages;
    QVERIFY(f.Read());
    Choose(w, "ZoneSelectComboBox", 2);
    QTest::mouseClick(Find<QCheckBox>(w, "LiveCheckBox"), Qt::LeftButton);
    QVERIFY(w.Live().IsOn());

    f.line.Mixer.ClearArrivals();
    Choose(w, "LevelComboBox", 14);
    QVERIFY(QTest::qWaitFor([&w] { return w.Live().IsIdle(); }, 10000));
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z3.MU,L14/>"});

    f.line.Mixer.ClearArrivals();
    f.Item("EditUndoItem")->trigger();
    QVERIFY(QTest::qWaitFor([&w] { return w.Live().IsIdle(); }, 10000));
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z3.MU,L40/>"});
    QCOMPARE(f.line.Mixer.Config().Outputs[2].Level, 40);
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("Live: Zone 3 Level sent"));

    // Undoing the read is an edit of many settings: each goes.
    f.line.Mixer.ClearArrivals();
    f.Item("EditUndoItem")->trigger();
    QCOMPARE(f.Item("EditUndoItem")->isEnabled(), false);
    QVERIFY(QTest::qWaitFor([&w] { return w.Live().IsIdle(); }, 10000));
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z3.MU,L61/>"});
    QVERIFY(noMessages.Done());
}

void TestMainWindowEdit::copyZoneSettings()
{
    EditWindow f;
    TLogoAppForm &w = *f.window;
    Choose(w, "ZoneSelectComboBox", 0);
    Choose(w, "LevelComboBox", 25);
    Choose(w, "TrebleComboBox", 3);
    const DeviceConfig before = w.Config();

    {
        ModalScript script;
        script.Inspect(QStringLiteral("CopyZoneSettingsDialog"), [](QWidget *widget) {
            auto *dialog = qobject_cast<CopyZoneSettingsDialog *>(widget);
            QVERIFY(dialog);
            QVERIFY(!dialog->TargetBox(0));
            dialog->TargetBox(2)->click();
            dialog->TargetBox(9)->click();
            Find<QPushButton>(*dialog, "CopyButton")->click();
        });
        f.Item("EditCopyZoneSettingsItem")->trigger();
        QTRY_VERIFY(script.Done());
    }
    QCOMPARE(w.Config().Outputs[2].Level, 25);
    QCOMPARE(w.Config().Eq[2].Treble, 3);
    QCOMPARE(w.Config().Outputs[9].Level, 25);
    QCOMPARE(w.Config().Outputs[2].Name, QByteArray("Zone 3"));
    QVERIFY(w.State().Modified);
    QCOMPARE(f.Item("EditUndoItem")->text(), QStringLiteral("&Undo Copy Zone 1 To"));

    f.Item("EditUndoItem")->trigger();
    QCOMPARE(w.Config(), before);

    // Cancelled: nothing changes and no step is made.
    {
        ModalScript cancel;
        cancel.Press(QStringLiteral("CopyZoneSettingsDialog"), QStringLiteral("Cancel"));
        f.Item("EditCopyZoneSettingsItem")->trigger();
        QTRY_VERIFY(cancel.Done());
    }
    QCOMPARE(w.Config(), before);
    QCOMPARE(f.Item("EditUndoItem")->text(), QStringLiteral("&Undo Zone 1 Treble"));
}

void TestMainWindowEdit::compareWithFile_data()
{
    QTest::addColumn<bool>("differ");
    QTest::newRow("differs") << true;
    QTest::newRow("the same") << false;
}

void TestMainWindowEdit::compareWithFile()
{
    QFETCH(bool, differ);
    DeviceConfig file;
    file.Outputs[2].Level = differ ? 20 : 30;
    if (differ)
        file.Inputs[1].Name = "Desk";
    const QString lobby = m_dir.filePath(QStringLiteral("lobby.qvx"));
    QVERIFY(SaveConfigFile(lobby, file).Ok);

    EditWindow f;
    TLogoAppForm &w = *f.window;
    Choose(w, "LevelComboBox", 30);
    const DeviceConfig pages = w.Config();

    QString folder;
    QString title;
    QString summary;
    QStringList lines;
    int buttons = 0;
    ModalScript script;
    script
        .Inspect(QStringLiteral("CompareFileDialog"),
                 [&folder, &lobby](QWidget *dialog) {
                     auto *open = qobject_cast<QFileDialog *>(dialog);
                     folder = open->directory().absolutePath();
                     open->selectFile(lobby);
                     if (auto *name = open->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                         name->setText(lobby);
                     static_cast<QDialog *>(open)->accept();
                 })
        .Inspect(QStringLiteral("TCompareDlg"), [&](QWidget *widget) {
            auto *compare = qobject_cast<TCompareDlg *>(widget);
            title = compare->windowTitle();
            summary = compare->Summary();
            lines = compare->Differences();
            for (const QPushButton *button : compare->findChildren<QPushButton *>())
                buttons += button->isVisibleTo(compare) ? 1 : 0;
            compare->reject();
        });
    f.Item("FileCompareItem")->trigger();
    QTRY_VERIFY(script.Done());
    // Backups are what a file is most often compared with.
    QCOMPARE(folder, QDir(Backups::Folder()).absolutePath());
    // The file is named once, in the title; the lines name the sides.
    QCOMPARE(title, QStringLiteral("Compare With File - lobby.qvx"));
    if (differ) {
        QCOMPARE(summary, QStringLiteral("The file differs from the pages in 2 settings:"));
        QCOMPARE(lines, (QStringList{"Zone 3 Level: pages -30 dB, file -20 dB",
                                     "Input 2 Name: pages \"Input 2\", file \"Desk\""}));
    } else {
        QCOMPARE(summary, QStringLiteral("The file holds what the pages show."));
        QCOMPARE(lines, QStringList());
    }
    // Close alone: nothing is taken or sent from here.
    QCOMPARE(buttons, 1);
    QCOMPARE(w.Config(), pages);
}

void TestMainWindowEdit::compareWithARefusedFile()
{
    // An exported command text is no configuration: said, and nothing compared.
    DeviceConfig pages;
    QByteArray text;
    for (int n = 0; n < 40; ++n)
        text += "<Z1.MU,L20/>\r\n";
    const QString exported = m_dir.filePath(QStringLiteral("commands.txt"));
    QFile file(exported);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();

    EditWindow f;
    ModalScript script;
    script.PickFile(QStringLiteral("CompareFileDialog"), exported).Answer(QMessageBox::Ok);
    f.Item("FileCompareItem")->trigger();
    QTRY_VERIFY(script.Done());
    QCOMPARE(script.Texts.last(),
             QStringLiteral("commands.txt is not a QVR-1 configuration file: its first line is not the header "
                            "(it starts with \"<Z1.MU,L20/>\")."));
    QCOMPARE(f.window->Config(), pages);
}

void TestMainWindowEdit::openedBackupOffersSend()
{
    DeviceConfig held;
    held.Outputs[5].Name = "Kept";
    held.Outputs[5].Level = 12;
    EditWindow f(held);
    TLogoAppForm &w = *f.window;
    QVERIFY(f.Read());
    const QString backup = Backups::List().first();

    // The mixer is changed by someone else; the backup goes back whole,
    // through Send All and its question.
    f.line.Mixer.SetConfig(DeviceConfig());
    w.ResetToDefaults();
    {
        ModalScript script;
        script.PickFile(QStringLiteral("OpenDialog"), backup)
            .Press(QStringLiteral("SendBackupBox"), QStringLiteral("Send to Mixer"))
            .Press(QStringLiteral("TSendDlg"), QStringLiteral("OK"));
        f.Item("FileOpenItem")->trigger();
        QTRY_VERIFY(script.Done());
        QVERIFY(QTest::qWaitFor([&w] { return !w.Transfer().IsRunning(); }, 60000));
    }
    QCOMPARE(w.Config().Outputs[5].Name, QByteArray("Kept"));
    QCOMPARE(f.line.Mixer.Config().Outputs[5].Name, QByteArray("Kept"));
    QCOMPARE(f.line.Mixer.Config().Outputs[5].Level, 12);

    // Not now: nothing goes. A file that is no backup offers nothing.
    f.line.Mixer.ClearArrivals();
    {
        ModalScript notNow;
        notNow.PickFile(QStringLiteral("OpenDialog"), backup)
            .Press(QStringLiteral("SendBackupBox"), QStringLiteral("Not Now"));
        f.Item("FileOpenItem")->trigger();
        QTRY_VERIFY(notNow.Done());
    }
    const QString plain = m_dir.filePath(QStringLiteral("plain.qvx"));
    QVERIFY(SaveConfigFile(plain, held).Ok);
    {
        ModalScript noOffer;
        noOffer.PickFile(QStringLiteral("OpenDialog"), plain);
        f.Item("FileOpenItem")->trigger();
        QTRY_VERIFY(noOffer.Done());
    }
    QVERIFY(!w.Transfer().IsRunning());
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList());
}

QVR_TEST_MAIN(TestMainWindowEdit)
#include "tst_mainwindow_edit.moc"
