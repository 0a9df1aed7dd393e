// The File menu, the close query and Send Key's checks, driven through the
// menus, the program's own file dialogs and the questions, with real files.

#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "ConfigPages.h"
#include "ModalScript.h"
#include "PortsNowhere.h"
#include "SettingsStore.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"

namespace {

// A file that is missing or cannot be opened reads as an empty array, so a comparison with
// expected bytes fails in the normal way. The bytes come untranslated, which lets callers check
// for "\r\n".
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens without text translation, so the "\r\n" in a caller's string reaches the disk as given,
// and WriteOnly empties a file that already exists. The QFile closes as the helper returns, so the
// bytes are on file before the window looks at them.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The tests share no files or settings: init builds a fresh folder, settings store and window each
// time. The usual order within a test is to queue the expected answers in a ModalScript, trigger
// the item, wait for Done() and only then look at the window and the disk.
class TestMainWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exitWithChangesAsksBothQuestions();
    void closeYesThenCancelledSaveKeepsWindow();
    void closeNoDropsChanges();
    void fileNewKeepsFileName();
    void openAsksOnlyWhenModified();
    void openRecent();
    void openRecentKeepsEight();
    void saveSaysWhichNamesItCut();
    void openRejectedKeepsFileName_data();
    void openRejectedKeepsFileName();
    void exportWithoutNameActsAsExportAs();
    void overwriteAnswerOtherThanYesWritesNothing_data();
    void overwriteAnswerOtherThanYesWritesNothing();
    void saveAsOverwriteYes();
    void sendAllCancelledAtConfirmation();
    void versionWithoutMixer();
    void readBackWithoutMixerChangesNothing();
    void sendKeyChecks_data();
    void sendKeyChecks();

private:
    // Looked up anew on each call, so it follows m_window when openRecent puts another window
    // there. The name must be the action's object name, since callers use the result unchecked.
    QAction *Item(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    // Only builds the path; the file need not exist.
    QString Path(const char *name) const { return m_dir->filePath(QLatin1String(name)); }
    QStringList RecentItems() const;
    QAction *RecentItem(int n) const;
    // An edit the user makes: the name of the zone shown gets an "X".
    void Edit()
    {
        // ZoneEdit is reached on the second page, so that page comes to the front before the keys
        // are typed.
        m_window->findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        auto *zone = m_window->findChild<QLineEdit *>(QStringLiteral("ZoneEdit"));
        // Puts the cursor at the end without selecting, so the key is added to the name instead of
        // replacing it: "Zone 1" becomes "Zone 1X", which the tests look for in the saved file.
        zone->end(false);
        QTest::keyClicks(zone, QStringLiteral("X"));
        // The questions about unsaved changes depend on this flag, so an edit that did not set it
        // is caught here and not in a later wait for a dialog.
        QVERIFY(m_window->State().Modified);
    }

    // Owned here, made in init and deleted in cleanup; deleting it removes the folder with its
    // files.
    QTemporaryDir *m_dir = nullptr;
    // Owned here. openRecent replaces it in the middle of the test, and cleanup deletes whichever
    // window is held then.
    TLogoAppForm *m_window = nullptr;
};

// Runs before each test and before each row of a test with data. The settings are prepared first
// and the window is made last, so what it takes from the store belongs to this test alone.
void TestMainWindowFiles::init()
{
    QSettings store(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
    // Without this, files opened by an earlier test would still be listed, and openRecent, which
    // begins by expecting an empty list, would depend on the order of the tests.
    store.clear();
    // Has to follow the clear, which would wipe any entries made before it.
    PointEveryPortNowhere(store);
    m_dir = new QTemporaryDir;
    m_window = new TLogoAppForm;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// Runs after a failed test too. The window goes before the folder, so the files it may refer to
// outlast it.
void TestMainWindowFiles::cleanup()
{
    delete m_window;
    delete m_dir;
}

void TestMainWindowFiles::exitWithChangesAsksBothQuestions()
{
    // With a file name already set, YES saves straight to it. Without one the save would first
    // bring up SaveDialog, as in closeYesThenCancelledSaveKeepsWindow.
    m_window->Files().ConfigFileName = Path("show.qvx");
    Edit();
    ModalScript script;
    // The answers stand in the order the window asks: Yes to the message box, then YES in the
    // dialog that offers to save.
    script.Answer(QMessageBox::Yes).Press(QStringLiteral("TCloseDlg"), QStringLiteral("YES"));
    Item("FileExitItem")->trigger();

    // Keeps the event loop turning until the queued answers are used up, or fails after its time
    // limit.
    QTRY_VERIFY(script.Done());
    // Texts lists what came up, in order: a message box by its words, another dialog by its name.
    QCOMPARE(script.Texts, (QStringList{QStringLiteral("Exit without saving"), QStringLiteral("TCloseDlg")}));
    QVERIFY(!m_window->isVisible());
    DeviceConfig saved;
    QVERIFY(OpenConfigFile(Path("show.qvx"), saved).Ok);
    QCOMPARE(saved.Outputs[0].Name, QByteArray("Zone 1X"));
    // The close request wrote the window settings before it asked.
    QSettings store(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
    QCOMPARE(store.value(QStringLiteral("Port")).toString(), QStringLiteral("COM1"));
}

// No file name is set, so YES leads on to SaveDialog. Cancelling there must call off the whole
// close, or the edit would be lost.
void TestMainWindowFiles::closeYesThenCancelledSaveKeepsWindow()
{
    Edit();
    ModalScript script;
    // An empty path stands for a file dialog that was cancelled.
    script.Press(QStringLiteral("TCloseDlg"), QStringLiteral("YES")).PickFile(QStringLiteral("SaveDialog"), QString());
    // close() is called directly, so the "Exit without saving" question that File Exit puts first
    // does not come, and the script begins with TCloseDlg. The result is false because the window
    // refused the close event.
    QVERIFY(!m_window->close());
    QTRY_VERIFY(script.Done());
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->State().Modified);
    QVERIFY(m_window->Files().ConfigFileName.isEmpty());
    // The star at the end marks unsaved changes; saveAsOverwriteYes checks that it goes after a
    // save.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Marlo Utility Tool *"));
    // Cancelling at the confirmation also wrote the window settings.
    QSettings store(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
    QVERIFY(store.contains(QStringLiteral("Ypos")));
}

void TestMainWindowFiles::closeNoDropsChanges()
{
    Edit();
    ModalScript script;
    script.Press(QStringLiteral("TCloseDlg"), QStringLiteral("No"));
    QVERIFY(m_window->close());
    QTRY_VERIFY(script.Done());
    // The folder was new for this test, so a file in it would mean that the answer No had still
    // saved something there.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void TestMainWindowFiles::fileNewKeepsFileName()
{
    const QString path = Path("site.qvx");
    // The values differ from the defaults, so the open and the later return to defaults can both
    // be seen.
    DeviceConfig site;
    site.Outputs[4].Name = "Bar";
    site.System.EMSource = 9;
    QVERIFY(SaveConfigFile(path, site).Ok);
    auto *fileStatus = m_window->findChild<QLabel *>(QStringLiteral("FileStatusLabel"));
    QVERIFY(fileStatus);
    QCOMPARE(fileStatus->text(), QStringLiteral("no file"));

    {
        ModalScript open;
        open.PickFile(QStringLiteral("OpenDialog"), path);
        Item("FileOpenItem")->trigger();
        QTRY_VERIFY(open.Done());
    }
    QCOMPARE(m_window->Files().ConfigFileName, path);
    QCOMPARE(m_window->OpenPath(), path);
    QCOMPARE(m_window->Config().Outputs[4].Name, QByteArray("Bar"));
    QVERIFY(!m_window->State().Modified);
    // A successful open also keeps the lines of the file; openRejectedKeepsFileName checks that a
    // refused one leaves none.
    QCOMPARE(m_window->Files().ConfigLines.size(), ConfigFileLineCount);
    QCOMPARE(fileStatus->text(), QStringLiteral("site.qvx"));
    QCOMPARE(fileStatus->toolTip(), QDir::toNativeSeparators(path));

    // No changes: File New asks nothing and keeps the file name, so Save
    // writes over the file opened before without a dialog; the status bar
    // still names it.
    ModalScript none;
    Item("FileNewItem")->trigger();
    QCOMPARE(m_window->Config(), DeviceConfig{});
    QCOMPARE(m_window->Files().ConfigFileName, path);
    QCOMPARE(fileStatus->text(), QStringLiteral("site.qvx"));
    Edit();
    Item("FileSaveItem")->trigger();
    QVERIFY(none.Done());
    QVERIFY(!m_window->State().Modified);
    DeviceConfig saved;
    QVERIFY(OpenConfigFile(path, saved).Ok);
    // Index 4 is Zone 5. Its default name in place of "Bar" shows that the save wrote the
    // configuration made by New, and "Zone 1X" that it includes the edit made after it.
    QCOMPARE(saved.Outputs[4].Name, QByteArray("Zone 5"));
    QCOMPARE(saved.Outputs[0].Name, QByteArray("Zone 1X"));
}

void TestMainWindowFiles::openAsksOnlyWhenModified()
{
    Edit();
    {
        ModalScript script;
        // No file dialog is queued, because the answer No must end the command before one opens.
        script.Answer(QMessageBox::No);
        Item("FileOpenItem")->trigger();
        QTRY_VERIFY(script.Done());
        QCOMPARE(script.Texts, QStringList{QStringLiteral("Ok to overwrite current config")});
        QVERIFY(m_window->State().Modified);
    }

    // The refused open left the edit in place, so New has to ask as well. Yes drops the edit and
    // brings back the defaults.
    ModalScript newConfig;
    newConfig.Answer(QMessageBox::Yes);
    Item("FileNewItem")->trigger();
    QTRY_VERIFY(newConfig.Done());
    QVERIFY(!m_window->State().Modified);
    QCOMPARE(m_window->Config(), DeviceConfig{});
}

// What Open Recent lists, after the menu has opened as a user opens it.
QStringList TestMainWindowFiles::RecentItems() const
{
    auto *menu = m_window->findChild<QMenu *>(QStringLiteral("FileOpenRecentMenu"));
    // popup() returns at once, where exec() would wait for a choice, and it emits aboutToShow, so
    // the window can bring the list up to date before it is read below.
    menu->popup(QPoint(0, 0));
    menu->hide();
    QStringList texts;
    for (QAction *item : menu->actions()) {
        // Separators are left out here but counted by RecentItem, so the two positions differ.
        // With one file listed, Clear is entry 1 of this list but action 2 of the menu.
        if (!item->isSeparator())
            texts << item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return texts;
}

// Counts from 0 over all actions, separators included, and does not open the menu. Call
// RecentItems() first so that the entries are current; n must lie within the menu.
QAction *TestMainWindowFiles::RecentItem(int n) const
{
    return m_window->findChild<QMenu *>(QStringLiteral("FileOpenRecentMenu"))->actions().at(n);
}

void TestMainWindowFiles::openRecent()
{
    QCOMPARE(RecentItems(), (QStringList{"No recent files (off)", "&Clear (off)"}));
    DeviceConfig first;
    // The name tells later which of the two files was loaded.
    first.Outputs[0].Name = "First";
    QVERIFY(SaveConfigFile(Path("first.qvx"), first).Ok);
    // Written beforehand so that Save As finds the file there and asks about overwriting, which is
    // what the Yes below answers.
    QVERIFY(SaveConfigFile(Path("second.qvx"), DeviceConfig{}).Ok);

    // Opened and saved files alike, newest first.
    {
        ModalScript script;
        script.PickFile(QStringLiteral("OpenDialog"), Path("first.qvx"));
        Item("FileOpenItem")->trigger();
        QTRY_VERIFY(script.Done());
    }
    // Save As is off while nothing is unsaved, and triggering a disabled action does nothing, so
    // an edit has to come first.
    Edit();
    {
        ModalScript script;
        script.PickFile(QStringLiteral("SaveDialog"), Path("second.qvx")).Answer(QMessageBox::Yes);
        Item("FileSaveAsItem")->trigger();
        QTRY_VERIFY(script.Done());
    }
    const QString native1 = QDir::toNativeSeparators(Path("first.qvx"));
    const QString native2 = QDir::toNativeSeparators(Path("second.qvx"));
    QCOMPARE(RecentItems(), (QStringList{"&1 " + native2, "&2 " + native1, "&Clear"}));
    // The store keeps paths with Qt's forward slashes, while the menu shows them with the
    // platform's separators.
    QCOMPARE(SettingsStore().value(QStringLiteral("RecentFiles")).toStringList(),
             (QStringList{Path("second.qvx"), Path("first.qvx")}));

    // Picking one asks first while there are changes, as File Open does.
    Edit();
    {
        ModalScript script;
        script.Answer(QMessageBox::No);
        // Action 1 is the second entry, "&2" with first.qvx, since second.qvx was saved last and
        // stands on top.
        RecentItem(1)->trigger();
        QTRY_VERIFY(script.Done());
        QCOMPARE(script.Texts, QStringList{QStringLiteral("Ok to overwrite current config")});
        QCOMPARE(m_window->Files().ConfigFileName, Path("second.qvx"));
    }
    {
        ModalScript script;
        script.Answer(QMessageBox::Yes);
        RecentItem(1)->trigger();
        QTRY_VERIFY(script.Done());
    }
    QCOMPARE(m_window->Files().ConfigFileName, Path("first.qvx"));
    QCOMPARE(m_window->Config().Outputs[0].Name, QByteArray("First"));
    QVERIFY(!m_window->State().Modified);
    // Opening a file from the list moves it to the top, so the two entries have changed places.
    QCOMPARE(RecentItems(), (QStringList{"&1 " + native1, "&2 " + native2, "&Clear"}));

    // A file that is gone drops out once the menu opens; the list lasts
    // into the next run.
    QVERIFY(QFile::remove(Path("second.qvx")));
    // Nothing that can end the test may stand between this delete and the new window, because
    // cleanup deletes m_window again.
    delete m_window;
    m_window = new TLogoAppForm;
    QCOMPARE(RecentItems(), (QStringList{"&1 " + native1, "&Clear"}));
    // The missing file has gone from the stored list as well, not just from the menu.
    QCOMPARE(SettingsStore().value(QStringLiteral("RecentFiles")).toStringList(), QStringList{Path("first.qvx")});

    RecentItem(2)->trigger(); // Clear, after the file and a separator
    QCOMPARE(RecentItems(), (QStringList{"No recent files (off)", "&Clear (off)"}));
    QVERIFY(SettingsStore().value(QStringLiteral("RecentFiles")).toStringList().isEmpty());
}

// Opens nine files where eight are kept, then one of them again. Nothing is edited in between, so
// no question about unsaved changes comes up.
void TestMainWindowFiles::openRecentKeepsEight()
{
    QStringList expected;
    for (int n = 1; n <= 9; ++n) {
        const QString path = m_dir->filePath(QStringLiteral("site%1.qvx").arg(n));
        QVERIFY(SaveConfigFile(path, DeviceConfig{}).Ok);
        ModalScript script;
        script.PickFile(QStringLiteral("OpenDialog"), path);
        Item("FileOpenItem")->trigger();
        QTRY_VERIFY(script.Done());
        // Builds the expected order, newest first: site9 down to site1.
        expected.prepend(path);
    }
    // The same file again, by another spelling of its path, moves to the top.
    {
        ModalScript script;
        script.PickFile(QStringLiteral("OpenDialog"), m_dir->path() + QStringLiteral("/./site4.qvx"));
        Item("FileOpenItem")->trigger();
        QTRY_VERIFY(script.Done());
    }
    // site4 moves from index 5 to the front and site1 drops off the end, which leaves 4, 9, 8, 7,
    // 6, 5, 3, 2. Were the other spelling taken for another file, site4 would be listed twice and
    // site2 would be missing.
    expected.move(expected.indexOf(m_dir->filePath(QStringLiteral("site4.qvx"))), 0);
    expected.removeLast();
    QCOMPARE(SettingsStore().value(QStringLiteral("RecentFiles")).toStringList(), expected);
    // Eight files and Clear; RecentItems() leaves out the separator.
    QCOMPARE(RecentItems().size(), 8 + 1);
}

// A name of more than 16 characters (from a mixer) is shown whole on the
// page; the save that must cut it says so.
void TestMainWindowFiles::saveSaysWhichNamesItCut()
{
    // Written straight into the configuration, past the edits on the page, so the test itself must
    // refresh the page and mark the change. Both names have 18 characters.
    m_window->Config().Outputs[2].Name = "Restaurant Terrace";
    m_window->Config().Inputs[1].Name = "Lounge CD player 2";
    m_window->State().SelectedOutput = 2;
    m_window->ShowOutputSettings();
    QCOMPARE(m_window->findChild<QLineEdit *>(QStringLiteral("ZoneEdit"))->text(),
             QStringLiteral("Restaurant Terrace"));
    // Save As is enabled only with unsaved changes, and setting the configuration directly does
    // not count as one.
    m_window->MarkModified();

    ModalScript script;
    script.PickFile(QStringLiteral("SaveDialog"), Path("cut.qvx"));
    Item("FileSaveAsItem")->trigger();
    QTRY_VERIFY(script.Done());
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("The names of Zone 3 and Input 2 were cut to 16 characters in the file."));
    // Only the file gets the short name; the window keeps the whole one.
    QCOMPARE(m_window->Config().Outputs[2].Name, QByteArray("Restaurant Terrace"));
    DeviceConfig saved;
    QVERIFY(OpenConfigFile(Path("cut.qvx"), saved).Ok);
    // The first 16 characters: "Restaurant" is 10, the space makes 11 and "Terra" fills the rest.
    QCOMPARE(saved.Outputs[2].Name, QByteArray("Restaurant Terra"));

    // A save that cuts nothing says nothing.
    m_window->statusBar()->clearMessage();
    m_window->Config().Outputs[2].Name = "Terrace";
    m_window->Config().Inputs[1].Name = "CD";
    m_window->MarkModified();
    // Save needs no dialog now, as the Save As above has set the file name.
    Item("FileSaveItem")->trigger();
    QVERIFY(!m_window->State().Modified);
    QCOMPARE(m_window->statusBar()->currentMessage(), QString());
}

void TestMainWindowFiles::openRejectedKeepsFileName_data()
{
    // "file" is the name made on disk and "typed" the one entered in the dialog; they differ only
    // where the dialog has to add the extension.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("short file") << "short.qvx"
                                << "short.qvx"
                                << "short.qvx has 2 lines; a configuration file has 35.";
    // Typed without its extension, the name gets "txt": the exported
    // commands of a configuration, which hold no header.
    QTest::newRow("exported text") << "hotel.txt"
                                   << "hotel"
                                   << "hotel.txt is not a QVR-1 configuration file: its first line is not the header "
                                      "(it starts with \"<Z1,L=Zone 1/>\").";
    // Refused at once: nothing writes to it, and the window must not wait.
    QTest::newRow("a FIFO") << "waits.qvx"
                            << "waits.qvx"
                            << "Cannot read waits.qvx: it is not a regular file (a FIFO)";
}

void TestMainWindowFiles::openRejectedKeepsFileName()
{
    QFETCH(QString, file);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const QString good = Path("good.qvx");
    QVERIFY(SaveConfigFile(good, DeviceConfig{}).Ok);
    // Name and value are set directly and not marked as modified, so the open goes to the dialog
    // without asking about changes, and the check of Modified at the end can show that a refusal
    // does not set it.
    m_window->Files().ConfigFileName = good;
    m_window->Config().Inputs[2].Name = "Kept";
    const DeviceConfig before = m_window->Config();
    // The name decides what is made: ".txt" gives an export of the default configuration, "waits"
    // a FIFO, anything else a file of two lines.
    if (file.endsWith(QLatin1String(".txt")))
        QVERIFY(CommandExport::ExportCommands(DeviceConfig{}, m_dir->filePath(file)).Ok);
    else if (file.startsWith(QLatin1String("waits")))
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath(file)).constData(), 0600), 0);
    else
        Write(m_dir->filePath(file), "0001\r\n0002\r\n");

    ModalScript script;
    script.PickFile(QStringLiteral("OpenDialog"), m_dir->filePath(typed)).Answer(QMessageBox::Ok);
    Item("FileOpenItem")->trigger();
    QTRY_VERIFY(script.Done());
    QCOMPARE(script.Texts, (QStringList{QStringLiteral("OpenDialog"), message}));
    QCOMPARE(m_window->Files().ConfigFileName, good);
    QCOMPARE(m_window->Config(), before);
    QVERIFY(!m_window->State().Modified);
    // A refused file leaves nothing behind, not even the lines read from it.
    QVERIFY(m_window->Files().ConfigLines.isEmpty());
}

void TestMainWindowFiles::exportWithoutNameActsAsExportAs()
{
    const QString path = Path("commands.txt");
    {
        ModalScript script;
        script.PickFile(QStringLiteral("ExportDialog"), path);
        Item("FileExportItem")->trigger();
        QTRY_VERIFY(script.Done());
    }
    QCOMPARE(m_window->Files().ExportFileName, path);
    // Kept as the reference for the second export, which must give the same bytes.
    const QByteArray first = Contents(path);
    QVERIFY(first.startsWith("<Z1"));
    QVERIFY(first.endsWith("/>\r\n"));
    // An export does not count as a change to the configuration.
    QVERIFY(!m_window->State().Modified);

    // Once named, Export Text writes there again without a question.
    QVERIFY(QFile::remove(path));
    ModalScript none;
    Item("FileExportItem")->trigger();
    QVERIFY(none.Done());
    QCOMPARE(Contents(path), first);
}

void TestMainWindowFiles::overwriteAnswerOtherThanYesWritesNothing_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("dialog");
    // Held as a plain int and turned back into a button in the test.
    QTest::addColumn<int>("answer");

    QTest::newRow("export as, No") << "FileExportAsItem"
                                   << "ExportDialog" << int(QMessageBox::No);
    QTest::newRow("export as, Cancel") << "FileExportAsItem"
                                       << "ExportDialog" << int(QMessageBox::Cancel);
    QTest::newRow("save as, No") << "FileSaveAsItem"
                                 << "SaveDialog" << int(QMessageBox::No);
}

void TestMainWindowFiles::overwriteAnswerOtherThanYesWritesNothing()
{
    QFETCH(QString, item);
    QFETCH(QString, dialog);
    QFETCH(int, answer);
    // Needed for the Save As row, where the item is off without changes, and for the last check,
    // that a refused overwrite leaves the changes unsaved.
    Edit();
    const QString path = Path("existing.txt");
    Write(path, "keep me\r\n");

    ModalScript script;
    script.PickFile(dialog, path).Answer(QMessageBox::StandardButton(answer));
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid while Item() uses it.
    Item(item.toLatin1().constData())->trigger();
    QTRY_VERIFY(script.Done());
    // Entry 0 is the file dialog, entry 1 the question that follows it.
    QCOMPARE(script.Texts.at(1), QStringLiteral("OK to overwrite %1").arg(path));
    QCOMPARE(Contents(path), QByteArray("keep me\r\n"));
    // The name picked must not be kept either, or the next Export Text or Save would write to that
    // file without asking.
    QVERIFY(m_window->Files().ExportFileName.isEmpty());
    QVERIFY(m_window->Files().ConfigFileName.isEmpty());
    QVERIFY(m_window->State().Modified);
}

void TestMainWindowFiles::saveAsOverwriteYes()
{
    Edit();
    const QString path = Path("old.qvx");
    Write(path, "old\r\n");
    ModalScript script;
    script.PickFile(QStringLiteral("SaveDialog"), path).Answer(QMessageBox::Yes);
    Item("FileSaveAsItem")->trigger();
    QTRY_VERIFY(script.Done());
    QCOMPARE(m_window->Files().ConfigFileName, path);
    QVERIFY(!m_window->State().Modified);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Marlo Utility Tool"));
    QVERIFY(!Item("FileSaveAsItem")->isEnabled());
    // Every line ends in "\r\n", the last one too, and nothing of the old contents remains.
    QCOMPARE(Contents(path), ConfigFileLines(m_window->Config()).join("\r\n") + "\r\n");
}

void TestMainWindowFiles::sendKeyChecks_data()
{
    QTest::addColumn<QString>("oldKey");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<QString>("repeatKey");
    // The exact number of message boxes expected; the three flags say which edits are marked as
    // rejected afterwards.
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("firstMessage");
    QTest::addColumn<bool>("oldRed");
    QTest::addColumn<bool>("newRed");
    QTest::addColumn<bool>("repeatRed");

    QTest::newRow("short old key") << "123"
                                   << "5678"
                                   << "5678" << 1 << "Old Key invalid!" << true << false << false;
    // Each key is well formed here, but 5677 is not 5678, and a mismatch marks both the new key
    // and its repeat.
    QTest::newRow("repeat differs") << "1234"
                                    << "5678"
                                    << "5677" << 1 << "Do not match." << false << true << true;
    // The checks do not stop at the first fault: the old key is too short, the new one holds a
    // letter and the repeat differs from it, which makes three messages.
    QTest::newRow("all wrong") << "9"
                               << "12a4"
                               << "" << 3 << "Old Key invalid!" << true << true << true;
    // The checks pass and the key goes to the line, but no port is open in
    // this test: the user is told it did not reach the mixer.
    QTest::newRow("accepted") << "1888"
                              << "1234"
                              << "1234" << 1 << "did not reach the QVR-1" << false << false << false;
}

void TestMainWindowFiles::sendKeyChecks()
{
    QFETCH(QString, oldKey);
    QFETCH(QString, newKey);
    QFETCH(QString, repeatKey);
    QFETCH(int, messages);
    QFETCH(QString, firstMessage);
    QFETCH(bool, oldRed);
    QFETCH(bool, newRed);
    QFETCH(bool, repeatRed);

    ConfigPages &pages = m_window->Pages();
    pages.findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(2);
    const std::pair<QLineEdit *, QString> keys[] = {
        {pages.OldKeyEdit(), oldKey}, {pages.NewKeyEdit(), newKey}, {pages.NewKeyRepeatEdit(), repeatKey}};
    for (const auto &[edit, text] : keys) {
        // Emptied by key presses, so that text already in the edit does not mix with the key typed
        // next.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    ModalScript script;
    // One OK for each message the row expects; the count is compared again below.
    for (int i = 0; i < messages; ++i)
        script.Answer(QMessageBox::Ok);
    QTest::mouseClick(pages.findChild<QPushButton *>(QStringLiteral("SendKeyButton")), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    QCOMPARE(script.Texts.size(), messages);
    if (messages)
        QVERIFY2(script.Texts.first().contains(firstMessage), qPrintable(script.Texts.first()));
    QCOMPARE(ConfigPages::IsKeyRejected(pages.OldKeyEdit()), oldRed);
    QCOMPARE(ConfigPages::IsKeyRejected(pages.NewKeyEdit()), newRed);
    QCOMPARE(ConfigPages::IsKeyRejected(pages.NewKeyRepeatEdit()), repeatRed);
    // A refused key sends nothing; an accepted one goes out once, its digits
    // hidden in the log.
    const QString log = m_window->Log().Edit()->toPlainText();
    // One marked edit is enough for a refusal. In the "accepted" row none is marked, so the log
    // must show the command exactly once.
    const bool refused = oldRed || newRed || repeatRed;
    QCOMPARE(log.count(QStringLiteral("SY,K")), refused ? 0 : 1);
    QVERIFY(!log.contains(QStringLiteral("1888")));
    QVERIFY(m_window->isEnabled());
}

void TestMainWindowFiles::sendAllCancelledAtConfirmation()
{
    ModalScript script;
    script.Press(QStringLiteral("TSendDlg"), QStringLiteral("Cancel"));
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("SendButton")), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    // The log of a new window is empty, and it must still be so, as cancelling comes before
    // anything is sent.
    QCOMPARE(m_window->Log().Edit()->toPlainText(), QString());
    QVERIFY(m_window->isEnabled());
}

void TestMainWindowFiles::versionWithoutMixer()
{
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("VersionButton")), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    QCOMPARE(script.Texts, QStringList{QStringLiteral("Cannot receive version.\nCheck connection")});
    QVERIFY(m_window->Config().System.DeviceVersion.isEmpty());
    // The query is logged although no reply came, which shows that the message follows a real
    // attempt.
    QVERIFY(m_window->Log().Edit()->toPlainText().contains(QStringLiteral("<SY,VQ/>")));
    QVERIFY(m_window->isEnabled());
}

void TestMainWindowFiles::readBackWithoutMixerChangesNothing()
{
    // First the version message, then the error that ended the read-back;
    // the configuration, the pages and the caption stay as they were.
    const DeviceConfig before = m_window->Config();
    const QString caption = m_window->windowTitle();
    ModalScript script;
    // Two boxes are expected, so two answers are queued; only the words of the first are compared
    // below.
    script.Answer(QMessageBox::Ok).Answer(QMessageBox::Ok);
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("ReadQvr1Button")), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    QCOMPARE(script.Texts.size(), 2);
    QCOMPARE(script.Texts.first(), QStringLiteral("Cannot receive version.\nCheck connection"));
    QCOMPARE(m_window->Config(), before);
    QVERIFY(!m_window->State().Modified);
    QCOMPARE(m_window->windowTitle(), caption);
    // The window must take input again after the failed read.
    QVERIFY(m_window->isEnabled());
}

QVR_TEST_MAIN(TestMainWindowFiles)
#include "tst_mainwindow_files.moc"
