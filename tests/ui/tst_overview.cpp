// View > Overview against the simulator library on a line in virtual time:
// the table's words and its marks after a read, an edit, a send and what
// makes the mixer unknown, that it follows the pages, and that a double
// click brings a row up on its page.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "ConfigFile.h"
#include "ConfigPages.h"
#include "MessageBoxCatcher.h"
#include "ModalScript.h"
#include "OverviewWindow.h"
#include "SimulatedLine.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "WindowControls.h"

namespace {

// The same sentence is expected in two places: as the tooltip of a cell or a row header whose
// value is unknown, and after "Name: " in the header of a row that lacks only its name.
const QString NotKnown = QStringLiteral("what the QVR-1 holds is not known");

// Every name set, groups with members: what an installed mixer holds.
DeviceConfig FullConfig()
{
    // The numbers stored here are list positions, not decibels, so a test that looks for a text in
    // the table has to translate them. Source 4 reads "Input 5" because it counts from zero, and
    // Treble 5 reads "+4 dB".
    DeviceConfig config;
    const char *const outputs[] = {"Bar",      "Restaurant", "Foyer",      "Terrace", "Kitchen",    "Toilets",
                                   "Car park", "Office",     "Downstairs", "Outside", "Everywhere", "Staff"};
    for (int o = 0; o < OutputCount; ++o) {
        config.Outputs[o].Name = outputs[o];
        // Each output gets a level of its own, so a row that showed another output's value would
        // be noticed: output 2 holds 22 and reads "-22 dB", output 9 holds 29 and reads "-29 dB".
        config.Outputs[o].Level = 20 + o;
    }
    const char *const inputs[] = {"Tuner", "CD", "Streamer", "TV", "Jukebox", "Mic desk", "Laptop", "Background"};
    for (int i = 0; i < InputCount; ++i) {
        config.Inputs[i].Name = inputs[i];
        // Gains count down from +12 dB at position 0. Input 7 (i = 6) stores 6 and reads "+6 dB";
        // input 3 (i = 2) stores 10 and reads "+2 dB".
        config.Inputs[i].Gain = 12 - i;
    }
    config.Outputs[2].Source = 4;
    config.Eq[2].Treble = 5;
    // Members is a bit mask with zone 1 in the lowest bit: 0x03 is zones 1 and 2, 0x05 zones 1 and
    // 3, 0x80 zone 8 alone. Groups 3 and 4 keep the default for Enabled, which the table shows as
    // "no".
    config.Groups[0].Members = 0x03;
    config.Groups[0].Enabled = true;
    config.Groups[1].Members = 0x05;
    config.Groups[1].Enabled = true;
    config.Groups[2].Members = 0xFF;
    config.Groups[3].Members = 0x80;
    return config;
}

// Turns a setting's name into its column number. A name the table does not have ends the run with
// that name in the message; otherwise the -1 would reach table.item(), which gives null for it.
int Col(const char *setting)
{
    const int column = OverviewWindow::Column(QLatin1String(setting));
    if (column < 0)
        qFatal("no column %s", setting);
    return column;
}

// The reference stays usable while the overview is closed and opened again, because closing only
// hides the window; followsEditsAndLoads() depends on that.
QTableWidget &TableOf(TLogoAppForm &w)
{
    return *Find<QTableWidget>(w.Overview(), "OverviewTable");
}

// Reduces a cell's look to one word: "differs", "unknown", "half-marked" for a look that is
// neither complete mark, or an empty string for a plain cell. The tests compare these words and
// need not know the exact colours.
QString MarkOf(const QTableWidgetItem *item)
{
    // The role is asked for directly because an invalid variant means that no background was ever
    // set.
    const bool coloured = item->data(Qt::BackgroundRole).isValid();
    // A cell marked as differing has black text on its orange, whatever
    // the desktop's text colour.
    const QVariant text = item->data(Qt::ForegroundRole);
    // A cell without a foreground of its own is not greyed; only one that was given a colour other
    // than black is.
    const bool greyed = text.isValid() && text.value<QBrush>().color() != QColor(Qt::black);
    if (coloured && text.value<QBrush>().color() != QColor(Qt::black))
        return QStringLiteral("half-marked");
    if (coloured && item->font().bold() && !greyed)
        return QStringLiteral("differs");
    // The mark for unknown is text colour and italics together, with the background left alone.
    if (greyed && item->font().italic() && !coloured)
        return QStringLiteral("unknown");
    // Whatever has a single trait of a mark left over ends here, a forgotten tooltip included. An
    // empty result from MarkedCells() therefore also proves that the old tooltips are gone.
    if (coloured || greyed || item->font().bold() || item->font().italic() || !item->toolTip().isEmpty())
        return QStringLiteral("half-marked");
    return QString();
}

// "row,column mark" for every marked cell, in reading order.
QStringList MarkedCells(QTableWidget &table)
{
    // Each cell must have an item, also where it shows no text, since MarkOf() dereferences it.
    // Rows are the outer loop, and unknownParts() builds its expected list in the same order
    // because the two lists are compared as they stand.
    QStringList marked;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            const QString mark = MarkOf(table.item(row, column));
            if (!mark.isEmpty())
                marked << QStringLiteral("%1,%2 %3").arg(row).arg(column).arg(mark);
        }
    }
    return marked;
}

QString Text(QTableWidget &table, int row, const char *setting)
{
    return table.item(row, Col(setting))->text();
}

// Opens the overview through its menu item.
void ShowOverview(TLogoAppForm &w)
{
    // trigger() runs the handler before it returns, so callers may test isVisible() straight away.
    // The same call brings the window back after it was closed.
    w.findChild<QAction *>(QStringLiteral("OverviewMenuItem"))->trigger();
}

// Starts a read with a real click and waits up to ten seconds for the transfer to end. True only
// says that nothing is running any more; whether the values arrived is left for the caller to
// check in the table.
bool ReadThroughTheWindow(TLogoAppForm &w)
{
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    return QTest::qWaitFor([&w] { return !w.Transfer().IsRunning(); }, 10000);
}

} // namespace

// Every test builds its own simulated line and main window, so neither the mixer's contents nor
// the marks carry over from one test to the next. Only the temporary folder is shared. The slots
// ending in _data supply the rows with which Qt Test runs the slot of the same name.
class TestOverview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menuItemShowsAWindowBesideTheMain();
    void contentsAfterARead();
    void editMarksExactlyThatCell();
    void unknownParts_data();
    void unknownParts();
    void doubleClickShowsItOnItsPage_data();
    void doubleClickShowsItOnItsPage();
    void followsEditsAndLoads();

private:
    // Holds the data folder of the run and the configuration file that followsEditsAndLoads()
    // writes. It is removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Qt Test runs this once before the first test, so the variable is set before any main window
// exists. If it fails, the tests are not run.
void TestOverview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The backups of this run's reads go to a data folder of its own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

void TestOverview::menuItemShowsAWindowBesideTheMain()
{
    // Declared before the window so that it is destroyed after it: the window works with the
    // worker taken from this line. The other tests keep the same order.
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // In the View menu after the two log window items, before the separator.
    auto *view = Find<QMenu>(w, "ViewMenu");
    // The menu is compared as one list, separators included, so an item that is added, removed or
    // moved shows up here and not only a missing one.
    QStringList items;
    for (const QAction *action : view->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    QCOMPARE(items,
             (QStringList{QStringLiteral("LogWindowOnTopMenuItem"), QStringLiteral("LogWindowMenuItem"),
                          QStringLiteral("OverviewMenuItem"), QStringLiteral("-"), QStringLiteral("ShowSkinMenu")}));
    QCOMPARE(w.findChild<QAction *>(QStringLiteral("OverviewMenuItem"))->text(), QStringLiteral("&Overview"));

    // The window can be had before it was ever shown; it is then simply hidden.
    OverviewWindow &overview = w.Overview();
    QCOMPARE(overview.objectName(), QStringLiteral("OverviewWindow"));
    QVERIFY(!overview.isVisible());
    ShowOverview(w);
    QVERIFY(QTest::qWaitForWindowExposed(&overview));
    // It has the main window as parent and is still a window of its own, not a widget laid out
    // inside it. As a child it is deleted together with the main window.
    QCOMPARE(overview.parentWidget(), &w);
    QVERIFY(overview.isWindow());
    QVERIFY(!overview.isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The pages stay in use while it shows.
    Choose(w, "ZoneSelectComboBox", 3);
    QCOMPARE(w.State().SelectedOutput, 3);

    QTableWidget &table = TableOf(w);
    QCOMPARE(table.rowCount(), OutputCount + InputCount);
    // Outputs 0 to 7 are the zones and the groups follow from 8, so output 9 is the second group.
    QCOMPARE(table.verticalHeaderItem(OverviewWindow::OutputRow(9))->text(), QStringLiteral("Group 2"));
    QCOMPARE(table.verticalHeaderItem(OverviewWindow::InputRow(0))->text(), QStringLiteral("Input 1"));

    QTest::mouseClick(Find<QPushButton>(overview, "OverviewCloseButton"), Qt::LeftButton);
    QVERIFY(!overview.isVisible());
    QVERIFY(w.isVisible());
    // The reference taken before closing is used again on purpose: reopening must show the same
    // window.
    ShowOverview(w);
    QVERIFY(overview.isVisible());
}

void TestOverview::contentsAfterARead()
{
    SimulatedLine line;
    line.Mixer.SetConfig(FullConfig());
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ModalScript noMessages;
    // Opened before the read, so the table has to follow the transfer while it is visible.
    // editMarksExactlyThatCell() takes the other order and reads first.
    ShowOverview(w);
    QTableWidget &table = TableOf(w);

    // Nothing is known before a read: every value is marked unknown.
    const QStringList before = MarkedCells(table);
    // Without this check the loop below would pass on an empty list, that is, on a table that
    // marks nothing at all.
    QVERIFY(!before.isEmpty());
    for (const QString &cell : before)
        QVERIFY2(cell.endsWith(QLatin1String(" unknown")), qPrintable(cell));
    QCOMPARE(table.item(OverviewWindow::OutputRow(0), Col("Level"))->toolTip(), NotKnown);
    QCOMPARE(table.verticalHeaderItem(OverviewWindow::InputRow(4))->toolTip(), NotKnown);

    QVERIFY(ReadThroughTheWindow(w));
    // The table may catch up only when events are processed after the transfer has ended, hence
    // the repeated comparison.
    QTRY_COMPARE(MarkedCells(table), QStringList());
    for (int row = 0; row < table.rowCount(); ++row)
        QCOMPARE(table.verticalHeaderItem(row)->toolTip(), QString());

    // One line for each kind of row and text. The empty texts matter as much as the others: they
    // state which settings a zone, a group or an input does not have.
    const struct
    {
        int Row;
        const char *Setting;
        const char *Text;
    } cells[] = {
        {OverviewWindow::OutputRow(2), "Name", "\"Foyer\""},
        {OverviewWindow::OutputRow(2), "Source", "Input 5"},
        {OverviewWindow::OutputRow(2), "Level", "-22 dB"},
        {OverviewWindow::OutputRow(2), "Max level", "0 dB"},
        {OverviewWindow::OutputRow(2), "Min level", "MUTE"},
        {OverviewWindow::OutputRow(2), "Treble", "+4 dB"},
        {OverviewWindow::OutputRow(2), "Page trigger", "Off"},
        // A zone has no members; a group no levels of its own, EQ or trigger.
        {OverviewWindow::OutputRow(2), "Members", ""},
        {OverviewWindow::OutputRow(2), "Enabled", ""},
        {OverviewWindow::OutputRow(9), "Name", "\"Outside\""},
        {OverviewWindow::OutputRow(9), "Level", "-29 dB"},
        {OverviewWindow::OutputRow(9), "Members", "Zone 1, Zone 3"},
        {OverviewWindow::OutputRow(9), "Enabled", "yes"},
        {OverviewWindow::OutputRow(11), "Enabled", "no"},
        {OverviewWindow::OutputRow(9), "Max level", ""},
        {OverviewWindow::OutputRow(9), "Min level", ""},
        {OverviewWindow::OutputRow(9), "Bass", ""},
        {OverviewWindow::OutputRow(9), "Page trigger", ""},
        // An input: its name and gain, nothing else.
        {OverviewWindow::InputRow(6), "Name", "\"Laptop\""},
        {OverviewWindow::InputRow(6), "Gain", "+6 dB"},
        {OverviewWindow::InputRow(6), "Level", ""},
        {OverviewWindow::InputRow(6), "Source", ""},
        {OverviewWindow::OutputRow(2), "Gain", ""},
    };
    for (const auto &cell : cells)
        QCOMPARE(Text(table, cell.Row, cell.Setting), QString::fromLatin1(cell.Text));
    // Every column finds its setting in some row.
    for (int column = 0; column < table.columnCount(); ++column) {
        bool filled = false;
        for (int row = 0; row < table.rowCount(); ++row)
            filled = filled || !table.item(row, column)->text().isEmpty();
        QVERIFY2(filled, qPrintable(table.horizontalHeaderItem(column)->text()));
    }
    // Every header whole: each column at least as wide as its caption.
    for (int column = 0; column < table.columnCount(); ++column) {
        const QString caption = table.horizontalHeaderItem(column)->text();
        // Only the width of the text is demanded, without the margin a style adds, so the check is
        // a lower bound and does not depend on the style in use.
        QVERIFY2(table.columnWidth(column) >= table.horizontalHeader()->fontMetrics().horizontalAdvance(caption),
                 qPrintable(caption));
    }
    QVERIFY(noMessages.Done());
}

void TestOverview::editMarksExactlyThatCell()
{
    SimulatedLine line;
    line.Mixer.SetConfig(FullConfig());
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ModalScript noMessages;
    QVERIFY(ReadThroughTheWindow(w));
    ShowOverview(w);
    QTableWidget &table = TableOf(w);
    // Compared without waiting: a table that is opened after a read must be up to date the moment
    // it appears.
    QCOMPARE(MarkedCells(table), QStringList());

    // Zone 3's level, from -22 dB to -30 dB, on its page.
    w.Pages().ChooseOutput(2);
    Choose(w, "LevelComboBox", 30);
    const int row = OverviewWindow::OutputRow(2);
    // Position 30 lies between this zone's limits, 0 dB and MUTE, so no other setting moves along
    // and exactly one cell may be marked.
    QTRY_COMPARE(MarkedCells(table), QStringList{QStringLiteral("%1,%2 differs").arg(row).arg(Col("Level"))});
    QCOMPARE(Text(table, row, "Level"), QStringLiteral("-30 dB"));
    // The cell itself already shows the value on the pages, so its tooltip names only the mixer's;
    // the row header gives both.
    QCOMPARE(table.item(row, Col("Level"))->toolTip(), QStringLiteral("in the mixer: -22 dB"));
    QCOMPARE(table.verticalHeaderItem(row)->toolTip(), QStringLiteral("Zone 3 Level: pages -30 dB, mixer -22 dB"));
    QVERIFY(table.verticalHeaderItem(row + 1)->toolTip().isEmpty());

    // A setting without a column of its own shows in the row's header.
    Find<QCheckBox>(w, "MicEnableZoneCheckBox2")->setChecked(true);
    // The header lists one difference per line and keeps the earlier one. Zone 3 starts with Mic 3
    // enabled, so checking Mic 2 gives "Mic 2, Mic 3" against "Mic 3".
    QTRY_COMPARE(table.verticalHeaderItem(row)->toolTip(),
                 QStringLiteral("Zone 3 Level: pages -30 dB, mixer -22 dB\n"
                                "Zone 3 Mic inputs: pages Mic 2, Mic 3, mixer Mic 3"));
    // Still one marked cell, the level: the microphones have no cell that could carry a mark.
    QCOMPARE(MarkedCells(table).size(), 1);

    // Once the mixer has taken them, nothing differs.
    QTest::mouseClick(Find<QPushButton>(w, "SendChangesButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    // Looks into the simulated mixer itself, so the marks are known to disappear because the value
    // arrived there and not merely because they were wiped.
    QCOMPARE(line.Mixer.Config().Outputs[2].Level, 30);
    QTRY_COMPARE(MarkedCells(table), QStringList());
    QCOMPARE(table.verticalHeaderItem(row)->toolTip(), QString());
    QVERIFY(noMessages.Done());
}

void TestOverview::unknownParts_data()
{
    // Either the object name of the control that makes values unknown, or "early read" for a plain
    // read of a mixer with an old version.
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("unknownRows"); // wholly unknown
    QTest::addColumn<bool>("namesUnknown");      // in the other rows

    QList<int> all;
    for (int row = 0; row < OverviewWindow::RowCount; ++row)
        all << row;
    // Sending one input tells only what that input holds in the mixer; with no read before it, all
    // other rows stay unknown. InputRow(1) is input 2.
    QList<int> allButInput2 = all;
    allButInput2.removeAll(OverviewWindow::InputRow(1));

    QTest::newRow("another port") << "Com2MenuItem" << all << false;
    QTest::newRow("Send Input alone") << "SendInputButton" << allButInput2 << false;
    // An early mixer reports no names.
    QTest::newRow("read of a 1.04") << "early read" << QList<int>() << true;
}

void TestOverview::unknownParts()
{
    QFETCH(QString, after);
    QFETCH(QList<int>, unknownRows);
    QFETCH(bool, namesUnknown);

    SimulatedLine line;
    line.Mixer.SetConfig(FullConfig());
    // Has to happen before the read further down, which is where the version makes a difference.
    if (after == QLatin1String("early read"))
        line.Mixer.SetVersion("1.04");
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxCatcher boxes;
    ShowOverview(w);
    QTableWidget &table = TableOf(w);

    if (after == QLatin1String("SendInputButton")) {
        w.Pages().ChooseInput(1);
        // Emitting the signal reaches the handler directly, whether or not the button could be hit
        // with the mouse at that moment. No read comes first in this case.
        emit Find<QPushButton>(w, "SendInputButton")->clicked();
        QTRY_VERIFY(!w.Transfer().IsRunning());
    } else {
        QVERIFY(ReadThroughTheWindow(w));
        if (after == QLatin1String("Com2MenuItem")) {
            // The table must be free of marks before the port changes; otherwise marks left from
            // before the read would pass for the effect of the change.
            QTRY_COMPARE(MarkedCells(table), QStringList());
            w.findChild<QAction *>(after)->trigger();
            QTRY_VERIFY(w.CheckedPort() == 2);
        }
    }

    QStringList expected;
    for (int row = 0; row < table.rowCount(); ++row) {
        const bool wholly = unknownRows.contains(row);
        for (int column = 0; column < table.columnCount(); ++column) {
            const bool unknown = wholly || (namesUnknown && column == Col("Name"));
            // An empty cell has no value that could be unknown, so it is expected to stay plain
            // even in a row that is wholly unknown.
            if (unknown && !table.item(row, column)->text().isEmpty())
                expected << QStringLiteral("%1,%2 unknown").arg(row).arg(column);
        }
    }
    QTRY_COMPARE(MarkedCells(table), expected);
    for (int row = 0; row < table.rowCount(); ++row) {
        // Three outcomes: the bare sentence for a wholly unknown row, "Zone 1 Name: " and the
        // sentence where only the name is missing, and no tooltip for a known row such as input 2
        // after it was sent.
        QString header;
        if (unknownRows.contains(row))
            header = NotKnown;
        else if (namesUnknown)
            header = table.verticalHeaderItem(row)->text() + QStringLiteral(" Name: ") + NotKnown;
        QCOMPARE(table.verticalHeaderItem(row)->toolTip(), header);
    }
    if (!expected.isEmpty()) {
        // Takes an entry such as "0,1 unknown" apart at the blank and then at the comma to get the
        // cell's row and column back.
        const QStringList first = expected.first().split(QLatin1Char(' ')).first().split(QLatin1Char(','));
        QCOMPARE(table.item(first.at(0).toInt(), first.at(1).toInt())->toolTip(), NotKnown);
    }
}

void TestOverview::doubleClickShowsItOnItsPage_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("tab");
    // Counts from zero within the page's own selector. Zones and groups share one selector, so
    // group 2 is entry 9, while input 7 is entry 6 of the other.
    QTest::addColumn<int>("selected"); // in the page's selector
    QTest::addColumn<QString>("name"); // in the page's name edit

    QTest::newRow("zone 5") << OverviewWindow::OutputRow(4) << "Level"
                            << "OUTPUTS" << 4 << "Kitchen";
    // On an empty cell of the row as well.
    QTest::newRow("group 2") << OverviewWindow::OutputRow(9) << "Max level"
                             << "OUTPUTS" << 9 << "Outside";
    QTest::newRow("input 7") << OverviewWindow::InputRow(6) << "Gain"
                             << "INPUTS" << 6 << "Laptop";
}

void TestOverview::doubleClickShowsItOnItsPage()
{
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QString, tab);
    QFETCH(int, selected);
    QFETCH(QString, name);

    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The configuration is written straight into the window, so the pages have to be told to show
    // it. ClearModified() comes last, so that the check at the end sees only what the double click
    // did.
    w.Config() = FullConfig();
    w.ShowOutputSettings();
    w.ShowInputSettings();
    w.ClearModified();
    auto *pages = Find<QTabWidget>(w, "PageControl");
    // The start on a third page ensures that the later change of page is the double click's doing.
    QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("&SYSTEM"));
    ShowOverview(w);
    // The click below needs the window's native handle and a finished layout, and both are there
    // once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w.Overview()));
    QTableWidget &table = TableOf(w);

    QTableWidgetItem *cell = table.item(row, OverviewWindow::Column(column));
    // The rectangle of a cell that is scrolled out of view lies outside the viewport, and a click
    // at its centre would miss the table. So scroll first, then ask for the position.
    table.scrollToItem(cell);
    const QPoint at = table.visualItemRect(cell).center();
    // Through the window system, as a real double click comes: press,
    // release, press, double click.
    QTest::mouseDClick(w.Overview().windowHandle(), Qt::LeftButton, {}, table.viewport()->mapTo(&w.Overview(), at));

    QCOMPARE(pages->tabText(pages->currentIndex()).remove(QLatin1Char('&')), tab);
    const bool output = tab == QLatin1String("OUTPUTS");
    QCOMPARE(output ? w.State().SelectedOutput : w.State().SelectedInput, selected);
    QCOMPARE(Find<QComboBox>(w, output ? "ZoneSelectComboBox" : "InputSelectComboBox")->currentIndex(), selected);
    QCOMPARE(Find<QLineEdit>(w, output ? "ZoneEdit" : "InputEdit")->text(), name);
    // isVisibleTo() asks whether the box would show within the pages. The members belong to groups
    // alone: 9 is at least ZoneCount, 4 is not.
    if (output)
        QCOMPARE(Find<QGroupBox>(w, "GroupMembersGroupBox")->isVisibleTo(pages), selected >= ZoneCount);
    // A view: nothing was edited, in the table or on the pages.
    QVERIFY(table.findChildren<QLineEdit *>().isEmpty());
    // The line above looks for a cell editor, which a table widget opens on a double click unless
    // its edit triggers forbid it.
    QVERIFY(!w.State().Modified);
    QCOMPARE(w.Config().Outputs[9].Name, QByteArray("Outside"));
}

void TestOverview::followsEditsAndLoads()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ShowOverview(w);
    QTableWidget &table = TableOf(w);
    const int zone1 = OverviewWindow::OutputRow(0);

    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    // setText() emits textChanged but not textEdited, so the new name gets through only if the
    // page does not rely on textEdited alone.
    Find<QLineEdit>(w, "ZoneEdit")->setText(QStringLiteral("Lobby"));
    QTRY_COMPARE(Text(table, zone1, "Name"), QStringLiteral("\"Lobby\""));

    // A maximum below the level takes the level along: both show.
    Choose(w, "LevelComboBox", 20);
    // The level stands at -20 dB, louder than the new maximum of -40 dB, and has to drop to -40 dB
    // with it.
    Choose(w, "MaxLevelComboBox", 40);
    QTRY_COMPARE(Text(table, zone1, "Max level"), QStringLiteral("-40 dB"));
    QCOMPARE(Text(table, zone1, "Level"), QStringLiteral("-40 dB"));

    // Output 8 is the first group. It must be selected before the box is checked, as the member
    // boxes write to the output that is shown.
    w.Pages().ChooseOutput(8);
    Find<QCheckBox>(w, "GroupMember4CheckBox")->setChecked(true);
    QTRY_COMPARE(Text(table, OverviewWindow::OutputRow(8), "Members"), QStringLiteral("Zone 4"));

    // Edits while it is closed show when it opens again.
    w.Overview().close();
    w.Pages().ChooseInput(2);
    Choose(w, "InputGainComboBox", 0);
    ShowOverview(w);
    // No waiting here: opening has to bring the table up to date at once. Gain position 0 is the
    // loud end, +12 dB.
    QCOMPARE(Text(table, OverviewWindow::InputRow(2), "Gain"), QStringLiteral("+12 dB"));

    // A file that is opened, and File New.
    const QString path = m_dir.filePath(QStringLiteral("installed.qvx"));
    QVERIFY(SaveConfigFile(path, FullConfig()));
    ModalScript script;
    // The answers are queued before the action is triggered, in the order in which they are
    // needed: first the Yes, then the file.
    script.Answer(QMessageBox::Yes).PickFile(QStringLiteral("OpenDialog"), path);
    w.findChild<QAction *>(QStringLiteral("FileOpenItem"))->trigger();
    QTRY_VERIFY(script.Done());
    QTRY_COMPARE(Text(table, zone1, "Name"), QStringLiteral("\"Bar\""));
    QCOMPARE(Text(table, OverviewWindow::OutputRow(11), "Members"), QStringLiteral("Zone 8"));
    // The file's value (position 10) must replace the +12 dB chosen a moment ago.
    QCOMPARE(Text(table, OverviewWindow::InputRow(2), "Gain"), QStringLiteral("+2 dB"));

    w.findChild<QAction *>(QStringLiteral("FileNewItem"))->trigger();
    // A new configuration has default names rather than empty ones, and its groups have no
    // members.
    QTRY_COMPARE(Text(table, zone1, "Name"), QStringLiteral("\"Zone 1\""));
    QCOMPARE(Text(table, OverviewWindow::OutputRow(11), "Members"), QStringLiteral("none"));
}

QVR_TEST_MAIN(TestOverview)
#include "tst_overview.moc"
