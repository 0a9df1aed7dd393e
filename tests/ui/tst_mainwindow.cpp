// The main window: start-up and its window settings, the modified mark and
// caption, the Port menu, the skin switch and the Edit menu.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "CommandChannel.h"
#include "ConfigPages.h"
#include "LineWorker.h"
#include "MessageBoxCatcher.h"
#include "ModalScript.h"
#include "PortsNowhere.h"
#include "PtyPair.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"

namespace {

// QSettings can be neither copied nor moved, so the caller gets the very object built here.
// Objects with the same two names share their values within the process, so a test can check with
// a new one what the window stored.
QSettings Store()
{
    return QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
}

} // namespace

// QTest runs init() before each slot and before each row of a slot with a _data partner, so no row
// sees the settings another left behind.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void firstStartWritesOnlyXpos();
    void storedPort_data();
    void storedPort();
    void storedPosition_data();
    void storedPosition();
    void skinSwitch();
    void modifiedMarkAndCaption();
    void closeWritesWindowSettings();
    void unreadableStoreNotWrittenOver();
    void failedPortOpenFromMenu();
    void editMenuActsOnFocusedEdit();
    void portDevicesDialog();
    void portDevicesReopenTheCheckedPort_data();
    void portDevicesReopenTheCheckedPort();
    void helpAndViewMenus();

private:
    // QVERIFY returns without a value and can't be used in a function that returns a pointer. A
    // wrong name therefore ends the whole run through qFatal, and callers may use the result
    // unchecked.
    static QAction *Item(TLogoAppForm &w, const char *name)
    {
        auto *a = w.findChild<QAction *>(QLatin1String(name));
        if (!a)
            qFatal("no menu item %s", name);
        return a;
    }
    // Whatever was queued on the line before is over once a job queued
    // after it has run.
    static void WaitLineIdle(TLogoAppForm &w)
    {
        bool done = false;
        // The job itself does nothing; only its turn in the queue counts.
        w.Worker().Queue([](CommandChannel &) { return Result::Success(); }, &w,
                         [&done](const Result &) { done = true; });
        // The event loop runs between the checks, so a completion delivered through it can still
        // set done.
        QTRY_VERIFY(done);
    }
    // Each half is rounded down by itself: a 401 wide window on an 800 wide screen gives 400 - 200
    // = 200, while (800 - 401) / 2 would give 199. The size is the window's without its frame.
    static QPoint Centred(const TLogoAppForm &w)
    {
        const QRect screen = QGuiApplication::screens().first()->geometry();
        return {screen.width() / 2 - w.width() / 2, screen.height() / 2 - w.height() / 2};
    }
};

void TestMainWindow::init()
{
    QSettings store = Store();
    store.clear();
    store.sync();
    // No test opens a real serial device: every port points nowhere.
    QSettings devices = Store();
    // Must come after clear(), which would wipe the device entries too. They go under "Devices",
    // where portDevicesDialog() reads them back.
    PointEveryPortNowhere(devices);
}

void TestMainWindow::firstStartWritesOnlyXpos()
{
    TLogoAppForm w;
    const QSettings store = Store();
    // childKeys() lists only the top level, so the device entries from init() don't count here.
    QCOMPARE(store.childKeys(), QStringList{QStringLiteral("Xpos")});
    QCOMPARE(w.pos(), Centred(w));
    QCOMPARE(store.value(QStringLiteral("Xpos")).toInt(), w.x());
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlo Utility Tool V1.01"));
    QCOMPARE(w.Caption(), QStringLiteral("Marlo Utility Tool"));
    QCOMPARE(w.CheckedPort(), 1);
    QVERIFY(w.IsSkinOn());
    QVERIFY(!qApp->styleSheet().isEmpty());
    QVERIFY(!w.State().Modified);
    QVERIFY(!Item(w, "FileSaveItem")->isEnabled());
    QVERIFY(!Item(w, "FileSaveAsItem")->isEnabled());
    QCOMPARE(w.findChild<QTabWidget *>(QStringLiteral("PageControl"))->currentWidget()->objectName(),
             QStringLiteral("TabSheet4"));
}

// Port 1 is also what a start without a stored port gives, so the rows that expect 1 show the
// stored value being ignored, not matched.
void TestMainWindow::storedPort_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("checked");

    QTest::newRow("COM3") << QVariant(QStringLiteral("COM3")) << 3;
    QTest::newRow("COM4") << QVariant(QStringLiteral("COM4")) << 4;
    QTest::newRow("lower case com2") << QVariant(QStringLiteral("com2")) << 1;
    QTest::newRow("COM5") << QVariant(QStringLiteral("COM5")) << 1;
    // The number 2 is not read as the second port; only the full name counts.
    QTest::newRow("a number") << QVariant(2) << 1;
    QTest::newRow("a list") << QVariant(QStringList{QStringLiteral("COM2"), QStringLiteral("COM3")}) << 1;
}

void TestMainWindow::storedPort()
{
    QFETCH(QVariant, stored);
    QFETCH(int, checked);
    // The temporary store is gone at the end of this statement, before the window is built and
    // reads the value.
    Store().setValue(QStringLiteral("Port"), stored);
    TLogoAppForm w;
    QCOMPARE(w.CheckedPort(), checked);
}

// The positions are QVariants so that a row can also store text where a number belongs.
void TestMainWindow::storedPosition_data()
{
    QTest::addColumn<QVariant>("xpos");
    QTest::addColumn<QVariant>("ypos");
    // Where each edge ends: "stored", "centred", or, for a title bar that
    // would be on no screen, the nearest edge of the screen: "left", "top",
    // or "screen" (the window's far edge on the screen's far edge).
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");

    const int height = QGuiApplication::primaryScreen()->geometry().height();
    const QString stored = QStringLiteral("stored");
    const QString centred = QStringLiteral("centred");
    const QString screen = QStringLiteral("screen");
    QTest::newRow("both taken") << QVariant(12) << QVariant(34) << stored << stored;
    // storedPosition() looks for the ending "skin off" in the row's name and then stores "Skin" as
    // 0, so renaming this row changes what it tests.
    QTest::newRow("both taken, skin off") << QVariant(112) << QVariant(134) << stored << stored;
    QTest::newRow("off screen left, title bar on it") << QVariant(-300) << QVariant(0) << stored << stored;
    // One more than the height is ignored, the height itself is taken: on a screen 600 high, 601
    // centres the window, while 600 counts as stored and the window is then moved up onto the
    // screen.
    QTest::newRow("ypos below screen ignored") << QVariant(5) << QVariant(height + 1) << stored << centred;
    QTest::newRow("xpos not a number") << QVariant(QStringLiteral("left")) << QVariant(40) << centred << stored;
    // The title bar would be on no screen: onto the nearest.
    QTest::newRow("ypos at screen height") << QVariant(5) << QVariant(height) << stored << screen;
    // The axes differ here: 5000 is taken for x and pulled back to the right edge, but ignored for
    // y.
    QTest::newRow("xpos far right, ypos ignored") << QVariant(5000) << QVariant(5000) << screen << centred;
    QTest::newRow("both far off, left and above")
        << QVariant(-100000) << QVariant(-100000) << QStringLiteral("left") << QStringLiteral("top");
}

void TestMainWindow::storedPosition()
{
    QFETCH(QVariant, xpos);
    QFETCH(QVariant, ypos);
    QFETCH(QString, x);
    QFETCH(QString, y);
    {
        // The block ends the store's life, and so writes its values out, before the window starts.
        QSettings store = Store();
        store.setValue(QStringLiteral("Xpos"), xpos);
        store.setValue(QStringLiteral("Ypos"), ypos);
        if (QByteArray(QTest::currentDataTag()).endsWith("skin off"))
            store.setValue(QStringLiteral("Skin"), 0);
    }
    TLogoAppForm w;
    const QPoint centred = Centred(w);
    const QRect area = QGuiApplication::screens().constFirst()->geometry();
    // x() and y() of a window include its frame, so the far edges need the outer size, not width()
    // and height().
    const QSize outer = w.frameGeometry().size();
    // right() is left + width - 1, hence the + 1: on a screen from 0 to 799, a window 400 wide
    // with its frame ends at 799 + 1 - 400 = 400. A word that is not in the map would give 0.
    const QMap<QString, int> xs = {{QStringLiteral("stored"), xpos.toInt()},
                                   {QStringLiteral("centred"), centred.x()},
                                   {QStringLiteral("screen"), area.right() + 1 - outer.width()},
                                   {QStringLiteral("left"), area.left()}};
    const QMap<QString, int> ys = {{QStringLiteral("stored"), ypos.toInt()},
                                   {QStringLiteral("centred"), centred.y()},
                                   {QStringLiteral("screen"), area.bottom() + 1 - outer.height()},
                                   {QStringLiteral("top"), area.top()}};
    QCOMPARE(w.x(), xs.value(x));
    QCOMPARE(w.y(), ys.value(y));
    // An unusable "Xpos" counts as missing and is written again at once; a
    // usable one stays as it was until the window is closed.
    QCOMPARE(Store().value(QStringLiteral("Xpos")).toInt(), x == QLatin1String("centred") ? w.x() : xpos.toInt());
}

void TestMainWindow::skinSwitch()
{
    Store().setValue(QStringLiteral("Skin"), 0);
    {
        TLogoAppForm w;
        QVERIFY(!w.IsSkinOn());
        QVERIFY(qApp->styleSheet().isEmpty());
        Item(w, "ShowSkinMenu")->trigger();
        QVERIFY(w.IsSkinOn());
        QVERIFY(!qApp->styleSheet().isEmpty());
        w.SaveWindowSettings();
    }
    QCOMPARE(Store().value(QStringLiteral("Skin")).toInt(), 1);
    TLogoAppForm again;
    // The first window stored 1, so this one starts with the skin on and the same menu item now
    // switches it off.
    Item(again, "ShowSkinMenu")->trigger();
    QVERIFY(qApp->styleSheet().isEmpty());
    again.SaveWindowSettings();
    QCOMPARE(Store().value(QStringLiteral("Skin")).toInt(), 0);
}

void TestMainWindow::modifiedMarkAndCaption()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    pages->setCurrentIndex(1);
    QLineEdit *zone = w.findChild<QLineEdit *>(QStringLiteral("ZoneEdit"));
    // The backspace takes the "1" off "Zone 1"; the blank before it stays and must reach the
    // configuration untrimmed.
    QTest::keyClick(zone, Qt::Key_Backspace);

    QVERIFY(w.State().Modified);
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlo Utility Tool *"));
    QVERIFY(Item(w, "FileSaveItem")->isEnabled());
    QVERIFY(Item(w, "FileSaveAsItem")->isEnabled());
    QCOMPARE(w.Config().Outputs[0].Name, QByteArray("Zone "));

    w.ResetToDefaults();
    QVERIFY(!w.State().Modified);
    // The caption alone, without the version that the title shows at start.
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlo Utility Tool"));
    QVERIFY(!Item(w, "FileSaveItem")->isEnabled());
    QVERIFY(!Item(w, "FileSaveAsItem")->isEnabled());
    QCOMPARE(zone->text(), QStringLiteral("Zone 1"));
    QCOMPARE(w.Config(), DeviceConfig{});
}

void TestMainWindow::closeWritesWindowSettings()
{
    // In an INI file an unquoted comma separates the items of a list, so this path shows that
    // closing keeps it one string.
    Store().setValue(QStringLiteral("Path"), QStringLiteral("/tmp/some, config.qvx"));
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // setChecked() does not emit triggered(), so the choice changes without the menu click that
    // failedPortOpenFromMenu() makes.
    Item(w, "Com3MenuItem")->setChecked(true);
    Item(w, "ShowSkinMenu")->trigger();
    w.move(21, 43);
    QVERIFY(w.close());

    const QSettings store = Store();
    QCOMPARE(store.value(QStringLiteral("Port")).toString(), QStringLiteral("COM3"));
    QCOMPARE(store.value(QStringLiteral("Skin")).toInt(), 0);
    // Compared with where the window really is, as a window manager need not place it exactly at
    // the point asked for.
    QCOMPARE(store.value(QStringLiteral("Xpos")).toInt(), w.x());
    QCOMPARE(store.value(QStringLiteral("Ypos")).toInt(), w.y());
    QCOMPARE(store.value(QStringLiteral("Path")).toString(), QStringLiteral("/tmp/some, config.qvx"));
}

// A settings file the program cannot read whole: it says so once, runs on
// its defaults and leaves the file as it was, at start and at every close.
void TestMainWindow::unreadableStoreNotWrittenOver()
{
    const QString path = Store().fileName();
    // The quote opened after "Path=" is never closed, which spoils the file. "Port" and "Skin"
    // look usable by themselves, yet the window must start on port 1 with the skin on.
    const QByteArray bytes = "[General]\nPort=COM3\nPath=\"/tmp/a.qvx\nSkin=0\n[Devices]\nCOM1=/dev/ttyUSB0\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Set up before the window, so that a box shown during the start is caught.
    MessageBoxCatcher boxes;
    {
        TLogoAppForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(boxes.Texts.size(), 1);
        QCOMPARE(boxes.Texts.first(), QStringLiteral("The settings in %1 could not be read; they are kept as they "
                                                     "are and nothing is stored this time")
                                          .arg(path));
        QCOMPARE(w.CheckedPort(), 1);
        QVERIFY(w.IsSkinOn());
        // Both changes would be stored on a normal close, so the byte comparison below proves that
        // the close wrote nothing.
        Item(w, "Com2MenuItem")->setChecked(true);
        w.move(33, 44);
        QVERIFY(w.close());
    }
    QCOMPARE(boxes.Texts.size(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void TestMainWindow::failedPortOpenFromMenu()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxCatcher catcher;
    Item(w, "Com2MenuItem")->trigger();
    // value(0) gives an empty string while no box has come yet, so the polling can start on an
    // empty list.
    QTRY_COMPARE(catcher.Texts.value(0), QStringLiteral("Cannot connect on COM2"));
    QCOMPARE(catcher.Icons.value(0), QMessageBox::Critical);
    // A failed open does not take the choice back: COM2 stays checked.
    QCOMPARE(w.CheckedPort(), 2);
    QVERIFY(!Item(w, "Com1MenuItem")->isChecked());
}

void TestMainWindow::editMenuActsOnFocusedEdit()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    pages->setCurrentIndex(1);
    QLineEdit *zone = w.findChild<QLineEdit *>(QStringLiteral("ZoneEdit"));
    zone->setFocus();
    // focusWidget() stays null until the window is active, and the menu items act on whichever
    // edit has the focus.
    QTRY_COMPARE(QApplication::focusWidget(), zone);
    zone->selectAll();
    Item(w, "CopyItem")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Zone 1"));
    // Copy left the selection in place, so Cut takes the whole name and the clipboard holds "Zone
    // 1" for the paste below.
    Item(w, "CutItem")->trigger();
    QCOMPARE(zone->text(), QString());
    QCOMPARE(w.Config().Outputs[0].Name, QByteArray());

    pages->setCurrentIndex(0);
    QLineEdit *input = w.findChild<QLineEdit *>(QStringLiteral("InputEdit"));
    input->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), input);
    // With everything selected, the paste replaces the input's name instead of adding to it.
    input->selectAll();
    Item(w, "PasteItem")->trigger();
    QCOMPARE(w.Config().Inputs[0].Name, QByteArray("Zone 1"));
}

void TestMainWindow::portDevicesDialog()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QString shown;
    // Armed before the menu item is triggered: trigger() comes back only once the dialog is
    // closed, so the dialog has to be filled in from within its own event loop.
    QTimer::singleShot(50, &w, [&shown] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != QStringLiteral("PortDevicesDialog"))
                continue;
            auto *com2 = dialog->findChild<QComboBox *>(QStringLiteral("Com2DeviceComboBox"));
            shown = com2->currentText();
            com2->setEditText(QStringLiteral("/dev/ttyUSB7"));
            dialog->accept();
        }
    });
    Item(w, "PortDevicesMenuItem")->trigger();
    QCOMPARE(shown, QStringLiteral("/nonexistent/qvr-tty2"));
    QCOMPARE(Store().value(QStringLiteral("Devices/COM2")).toString(), QStringLiteral("/dev/ttyUSB7"));
    QCOMPARE(Store().value(QStringLiteral("Devices/COM1")).toString(), QStringLiteral("/nonexistent/qvr-tty1"));
}

void TestMainWindow::portDevicesReopenTheCheckedPort_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<bool>("toPty");
    QTest::addColumn<QStringList>("messages");
    // Counts the PortOpened signals after the dialog. A failed open is reported as well, so the
    // row without a line also expects 1.
    QTest::addColumn<int>("opens");
    QTest::newRow("checked port to a line that opens")
        << QStringLiteral("Com1DeviceComboBox") << true << QStringList() << 1;
    QTest::newRow("checked port to no line")
        << QStringLiteral("Com1DeviceComboBox") << false << QStringList{QStringLiteral("Cannot connect on COM1")} << 1;
    QTest::newRow("another port") << QStringLiteral("Com3DeviceComboBox") << true << QStringList() << 0;
}

void TestMainWindow::portDevicesReopenTheCheckedPort()
{
    QFETCH(QString, combo);
    QFETCH(bool, toPty);
    QFETCH(QStringList, messages);
    QFETCH(int, opens);

    // Declared before the window and so destroyed after it: the window never outlives the line it
    // has opened.
    PtyPair pty;
    QVERIFY(pty.IsValid());
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The start's own open of COM1 is over before the devices change.
    WaitLineIdle(w);
    // Starts counting only now, so the open made at start is not among the signals.
    QSignalSpy opened(&w, &TLogoAppForm::PortOpened);

    const QString device = toPty ? pty.SlavePath() : QStringLiteral("/nonexistent/qvr-other");
    MessageBoxCatcher catcher;
    QTimer::singleShot(50, &w, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (dialog && dialog->isVisible() && dialog->objectName() == QStringLiteral("PortDevicesDialog")) {
                dialog->findChild<QComboBox *>(combo)->setEditText(device);
                dialog->accept();
            }
        }
    });
    Item(w, "PortDevicesMenuItem")->trigger();
    // With no messages expected, the QTRY_COMPARE below passes at once. This wait is what gives an
    // unwanted open the time to show up in the count.
    WaitLineIdle(w);
    // first() needs a signal in the list, and the row for another port expects none.
    if (opens > 0)
        QCOMPARE(opened.first(), (QVariantList{1, toPty}));
    QTRY_COMPARE(catcher.Texts, messages);
    QCOMPARE(int(opened.size()), opens);
    QCOMPARE(w.CheckedPort(), 1);
}

void TestMainWindow::helpAndViewMenus()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The help window exists from the start, only hidden, so it can be looked up before the menu
    // shows it.
    auto *help = w.findChild<QDialog *>(QStringLiteral("THelpForm"));
    QVERIFY(help && !help->isVisible());
    Item(w, "Help1")->trigger();
    QVERIFY(help->isVisible());
    // Modeless: the main window goes on taking input.
    QVERIFY(!QApplication::activeModalWidget());

    // The script has to be ready before the About box opens, as a modal box holds up the test
    // until something presses its button.
    ModalScript about;
    about.Press(QStringLiteral("TAboutBox"), QStringLiteral("OK"));
    Item(w, "HelpAboutItem")->trigger();
    QTRY_VERIFY(about.Done());

    QVERIFY(!w.Log().isVisible());
    Item(w, "LogWindowMenuItem")->trigger();
    QVERIFY(w.Log().isVisible());
    QVERIFY(Item(w, "LogWindowMenuItem")->isChecked());
    Item(w, "LogWindowMenuItem")->trigger();
    QVERIFY(!w.Log().isVisible());
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QVR_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
