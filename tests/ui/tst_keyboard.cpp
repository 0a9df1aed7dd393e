// The main window from the keyboard: a mnemonic on every menu, menu item,
// button and tab, none twice among what shows at once, and on the log's
// buttons; the focus on the first control of the page shown at start;
// Ctrl+Q; and the Port menu's items naming their devices.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>

#include "PortsNowhere.h"
#include "SettingsStore.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"

namespace {

QSettings Store()
{
    return SettingsStore();
}

// The key of a caption's mnemonic ("Se&nd Input": N), empty for none.
QString Mnemonic(const QString &caption)
{
    const QKeySequence key = QKeySequence::mnemonic(caption);
    return key.isEmpty() ? QString() : key.toString(QKeySequence::PortableText);
}

// What a caption shows, without its "&".
QString Shown(QString caption)
{
    return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Every caption of `captions` has a mnemonic and none shares one; the
// faults in words.
QStringList MnemonicFaults(const QString &where, const QStringList &captions)
{
    QStringList faults;
    QMap<QString, QString> seen;
    for (const QString &caption : captions) {
        const QString key = Mnemonic(caption);
        if (key.isEmpty())
            faults << QStringLiteral("%1: \"%2\" has no mnemonic").arg(where, Shown(caption));
        else if (seen.contains(key))
            faults << QStringLiteral("%1: \"%2\" and \"%3\" share %4").arg(where, seen.value(key), Shown(caption), key);
        else
            seen.insert(key, Shown(caption));
    }
    return faults;
}

// A menu's items, and those of its submenus, menu by menu.
QStringList MenuFaults(QMenu *menu)
{
    QStringList captions;
    QStringList faults;
    for (QAction *action : menu->actions()) {
        // A note in place of items (no recent files) is no control.
        const bool note = !action->isEnabled() && action->objectName().isEmpty() && !action->menu();
        if (action->isSeparator() || !action->isVisible() || note)
            continue;
        captions << action->text();
        if (action->menu())
            faults << MenuFaults(action->menu());
    }
    return faults + MnemonicFaults(Shown(menu->title()), captions);
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void mnemonicsOnEverything();
    void mnemonicsReachTheirControls();
    void logButtonsHaveMnemonics();
    void focusAtStart();
    void ctrlQExits();
    void portItemsNameTheirDevices();
};

void TestKeyboard::init()
{
    QSettings store = Store();
    store.clear();
    // No test opens a real serial device: every port points nowhere.
    PointEveryPortNowhere(store);
}

// Each page in front in turn: the menu bar's titles, the tabs, the buttons
// below the pages and the page's own buttons share the Alt key; each menu's
// items are a set of their own.
void TestKeyboard::mnemonicsOnEverything()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QVERIFY(pages);
    QStringList titles;
    QStringList faults;
    for (QAction *action : w.menuBar()->actions()) {
        if (!action->menu() || !action->isVisible())
            continue;
        titles << action->text();
        faults << MenuFaults(action->menu());
    }
    QCOMPARE(titles.size(), 6);
    QStringList tabs;
    for (int n = 0; n < pages->count(); ++n)
        tabs << pages->tabText(n);
    QCOMPARE(tabs.size(), 4);
    int buttonsSeen = 0;
    for (int n = 0; n < pages->count(); ++n) {
        pages->setCurrentIndex(n);
        QStringList captions = titles + tabs;
        for (QAbstractButton *button : w.findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(&w) || button->text().isEmpty())
                continue;
            // The pages' ticks and choices are reached by Tab; their
            // buttons, and everything below the pages, by a letter.
            const bool onPage = pages->isAncestorOf(button);
            if (onPage && !qobject_cast<QPushButton *>(button))
                continue;
            captions << button->text();
            ++buttonsSeen;
        }
        faults << MnemonicFaults(Shown(pages->tabText(n)), captions);
    }
    // Seven below the pages on every page, and the pages' own six.
    QCOMPARE(buttonsSeen, 4 * 7 + 6);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The letters do what they say, through the window's own key handling.
void TestKeyboard::mnemonicsReachTheirControls()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    // A menu opens by its title's letter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("PortMenu"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

// The log is a window of its own: its buttons share the Alt key there.
void TestKeyboard::logButtonsHaveMnemonics()
{
    TLogDlog log;
    log.show();
    log.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&log));
    QStringList captions;
    for (QAbstractButton *button : log.findChildren<QAbstractButton *>()) {
        if (!button->text().isEmpty())
            captions << button->text();
    }
    QCOMPARE(captions.size(), 5);
    const QStringList faults = MnemonicFaults(QStringLiteral("Communication Log"), captions);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    log.AppendText("<SY,VQ/>");
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(log.Edit(), Qt::Key_A, Qt::AltModifier);
    // A button's letter clicks it as a mouse would, a moment later.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<SY,VQ/>\n"));
    auto *times = log.findChild<QCheckBox *>(QStringLiteral("TimesCheckBox"));
    const bool was = times->isChecked();
    QTest::keyClick(log.Edit(), Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(times->isChecked(), !was);
    QTest::keyClick(log.Edit(), Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(times->isChecked(), was);
    QTest::keyClick(log.Edit(), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(log.Edit()->toPlainText(), QString());
}

// The page shown at start is SYSTEM, and its first control has the keys:
// Tab moves on within it and Ctrl+Tab goes to the next page at once.
void TestKeyboard::focusAtStart()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QWidget *system = pages->currentWidget();
    QCOMPARE(system->objectName(), QStringLiteral("TabSheet4"));
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QVERIFY2(system->isAncestorOf(focused), qPrintable(focused->objectName()));
    // The first in the page's tab order.
    QWidget *first = nullptr;
    for (QWidget *next = system->nextInFocusChain(); next != system && !first; next = next->nextInFocusChain()) {
        if (system->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisible()
            && next->isEnabled())
            first = next;
    }
    QCOMPARE(focused, first);
    QTest::keyClick(focused, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pages->currentIndex(), 3);
    // A list box's own keys stay its own.
    auto *list = qobject_cast<QComboBox *>(focused);
    QVERIFY(list);
    const int before = list->currentIndex();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), before + 1);
}

void TestKeyboard::ctrlQExits()
{
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *exit = w.findChild<QAction *>(QStringLiteral("FileExitItem"));
    QVERIFY(exit);
    QCOMPARE(Shown(exit->text()), QStringLiteral("Exit"));
    QVERIFY(exit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    // Nothing edited: it closes without asking.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!w.isVisible());
}

void TestKeyboard::portItemsNameTheirDevices()
{
    // A device server's address is what every system takes for COM1 to
    // COM4 (Windows keeps a path for its own ports): a listener of the
    // test's own, so the port the window opens at start is one it made.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    {
        QSettings store = Store();
        for (int n = 1; n <= 4; ++n)
            store.setValue(QStringLiteral("Devices/COM%1").arg(n), address);
        store.sync();
    }
    TLogoAppForm w;
    for (int n = 1; n <= 4; ++n) {
        auto *item = w.findChild<QAction *>(QStringLiteral("Com%1MenuItem").arg(n));
        QVERIFY(item);
        QCOMPARE(Shown(item->text()), QStringLiteral("Com%1").arg(n));
        const QString tip = QStringLiteral("COM%1: %2").arg(n).arg(address);
        QCOMPARE(item->toolTip(), tip);
        QCOMPARE(item->statusTip(), tip);
    }
}

QVR_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
