// The status bar at the size the window opens with: the usual texts of the
// outcome, the mixer-state and the connection parts read whole or in their
// short form, never cut, and a control's hint hides none of them.

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTime>

#include "Clock.h"
#include "CommandChannel.h"
#include "ConnectionStatus.h"
#include "MixerMemory.h"
#include "MixerState.h"
#include "Outcome.h"
#include "SimulatedLine.h"
#include "SimulatorLine.h"
#include "StatusLabel.h"
#include "TLogoAppForm.h"
#include "TransferReport.h"
#include "Transfers.h"
#include "WindowControls.h"

namespace {

// A part's whole text and its short form, as the window's controllers give them.
struct PartText
{
    QString Whole;
    // Empty when there is no short form; the check then takes nothing but the whole text.
    QString Short;
};

// Starts from port 1 open on /dev/ttyUSB0 and lets the row's events happen on top of that, so a
// row names only what comes after the opening.
PartText Connection(const std::function<void(ConnectionStatus &)> &happen)
{
    ConnectionStatus status;
    status.PortOpened({1, true, QStringLiteral("/dev/ttyUSB0"), QString()});
    happen(status);
    return {status.Text(), status.ShortText()};
}

// Sums up the mixer's state against untouched default pages. Whether a row reads as equal or
// different therefore depends only on what its function does to the mixer and the memory.
PartText State(const std::function<void(MixerState &, MixerMemory &)> &happen)
{
    MixerState mixer;
    MixerMemory memory(mixer);
    happen(mixer, memory);
    const DeviceConfig pages;
    return {memory.Summary(pages), memory.ShortSummary(pages)};
}

// The outcome's words for a transfer on the simulated mixer.
PartText Judged(const std::function<Result(CommandChannel &, TransferReport *)> &transfer,
                const SimulatorOptions &options = {})
{
    // The line and the channel are given the same clock, so the time one waits is the time the
    // other sees pass.
    MixerSimulator mixer(options);
    VirtualClock clock;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);
    TransferReport report;
    // A transfer that goes badly is no failure of the test: its result goes to Judge together with
    // the report, and the words for it are what the row measures.
    const Result ran = transfer(channel, &report);
    const Outcome::TransferOutcome outcome = Outcome::Judge(report, ran);
    return {outcome.Words, outcome.ShortWords};
}

PartText Plain(const QString &text)
{
    return {text, QString()};
}

} // namespace

// Needed for addColumn and QFETCH to carry the type. It has to stand at global scope, after the
// whole struct and outside the unnamed namespace.
Q_DECLARE_METATYPE(PartText)

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usualTextsReadWhole_data();
    void usualTextsReadWhole();
    void hintsLeaveTheOutcome();
    void cleanupTestCase();

private:
    // The line outlives the window that holds its worker.
    SimulatedLine m_line;
    // One window serves all rows, so each row sets all three parts anew and leaves nothing of the
    // row before.
    std::unique_ptr<TLogoAppForm> m_window;
};

void TestStatusBar::initTestCase()
{
    // The test's own font, whatever the machine's default is.
    QFont font(QStringLiteral("DejaVu Sans"));
    // In pixels, not points, so that the text is as wide at any screen resolution.
    font.setPixelSize(12);
    // Set before the window is built, so that its first layout is already made with this font.
    QApplication::setFont(font);
    m_window = std::make_unique<TLogoAppForm>(m_line.TakeWorker());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    qInfo("window %dx%d", m_window->width(), m_window->height());
}

// Most texts come from the classes that word them in the program, so a change of wording there is
// measured here without editing the rows.
void TestStatusBar::usualTextsReadWhole_data()
{
    QTest::addColumn<PartText>("outcome");
    QTest::addColumn<PartText>("state");
    QTest::addColumn<PartText>("connection");

    // A fixed time, so that the texts with a time in them are the same in each run.
    const QTime at(14, 5);
    const auto answered = [at](const char *version) {
        return Connection([at, version](ConnectionStatus &c) { c.VersionReported(QLatin1String(version), at); });
    };
    const PartText notKnown = State([](MixerState &, MixerMemory &) {});
    // The mixer is read as holding the defaults, the same pages State compares with.
    const PartText holds = State([](MixerState &mixer, MixerMemory &) { mixer.ReadComplete(DeviceConfig()); });
    // One value each in an output, an input and the system part is set before the read, while
    // State goes on comparing with untouched pages.
    const PartText differs = State([](MixerState &mixer, MixerMemory &) {
        DeviceConfig other;
        other.Outputs[2].Level = 30;
        other.Inputs[4].Gain = 2;
        other.System.EMLevel = 4;
        mixer.ReadComplete(other);
    });

    QTest::newRow("at the start") << PartText() << notKnown << Connection([](ConnectionStatus &) {});
    QTest::newRow("after Get Version") << Plain(Outcome::VersionWords("1.05")) << notKnown << answered("1.05");
    QTest::newRow("after Read QVR1") << Plain(Outcome::ReadBackWords(QStringLiteral("Read QVR1"), 239, 239)) << holds
                                     << answered("1.05");
    const DeviceConfig pages;
    SimulatorOptions dropping;
    // Set before the rows below, because Judged builds its simulator from these options. The Send
    // All row leaves them out and runs on the default ones.
    dropping.DropEvery = 10;
    // Judged runs the transfer at once, while the table is being built, so capturing the local
    // pages by reference is sound; only the finished texts go into the row.
    QTest::newRow("after Send All") << Judged([&pages](CommandChannel &c, TransferReport *r) {
        return Transfers::SendAll(c, pages, ModeSend, r);
    }) << holds << answered("1.05");
    QTest::newRow("a send with doubts") << Judged(
        [&pages](CommandChannel &c, TransferReport *r) { return Transfers::SendOutput(c, pages, 2, r); }, dropping)
                                        << differs << answered("");
    QTest::newRow("all outputs with doubts") << Judged(
        [&pages](CommandChannel &c, TransferReport *r) { return Transfers::SendAllOutputs(c, pages, r); }, dropping)
                                             << differs << answered("1.05");
    QTest::newRow("live") << Plain(QStringLiteral("Live: Zone 3 Level sent")) << holds << answered("1.05");
    QTest::newRow("nothing to send") << Plain(QStringLiteral("The QVR-1 already holds these settings.")) << holds
                                     << answered("1.05");
    QTest::newRow("another version") << Plain(Outcome::VersionWords("1.06"))
                                     << State([](MixerState &mixer, MixerMemory &memory) {
                                            // The order matters: the read first gives the memory a
                                            // version, 1.05, and the report of 1.06 then
                                            // contradicts it.
                                            DeviceConfig held;
                                            held.System.DeviceVersion = "1.05";
                                            mixer.ReadComplete(held);
                                            memory.VersionReported("1.06");
                                        })
                                     << answered("1.06");
    QTest::newRow("another port") << PartText() << State([](MixerState &, MixerMemory &memory) {
        memory.Forget(MixerMemory::Forgot::PortChanged);
    }) << Connection([](ConnectionStatus &) {});
    // Shared by the next two rows: a line that comes back changes the connection's text, but the
    // mixer's state stays forgotten.
    const PartText lost =
        State([](MixerState &, MixerMemory &memory) { memory.Forget(MixerMemory::Forgot::LineLost); });
    QTest::newRow("a lost line") << PartText() << lost << Connection([](ConnectionStatus &c) { c.LineLost(); });
    QTest::newRow("the line back") << PartText() << lost << Connection([](ConnectionStatus &c) {
        c.LineLost();
        c.PortBack({1, true, QStringLiteral("/dev/ttyUSB0"), QString()});
    });
    QTest::newRow("a silent mixer") << PartText() << notKnown << Connection([at](ConnectionStatus &c) {
        c.TransferEnded({27, 0}, at);
    });
    // This failed opening of port 2 follows the successful one of port 1 that Connection makes
    // first.
    QTest::newRow("a port that does not open") << PartText() << notKnown << Connection([](ConnectionStatus &c) {
        c.PortOpened({2, false, QStringLiteral("/dev/ttyUSB1"), QStringLiteral("Permission denied")});
    });
}

// Puts the row's texts on the window's real labels and measures what they show, with all three set
// before the first is measured, since they share the width of one status bar.
void TestStatusBar::usualTextsReadWhole()
{
    QFETCH(PartText, outcome);
    QFETCH(PartText, state);
    QFETCH(PartText, connection);

    TLogoAppForm &w = *m_window;
    auto *outcomePart = Find<StatusLabel>(w, "TransferOutcomeLabel");
    auto *statePart = Find<StatusLabel>(w, "MixerStateLabel");
    auto *connectionPart = Find<StatusLabel>(w, "ConnectionStatusLabel");
    outcomePart->SetTexts(outcome.Whole, outcome.Short);
    statePart->SetTexts(state.Whole, state.Short);
    connectionPart->SetTexts(connection.Whole, connection.Short);
    // New texts only ask for a new layout. Delivering the posted events and activating the layout
    // has it done now; otherwise the widths below could still be those of the row before.
    QApplication::sendPostedEvents();
    w.statusBar()->layout()->activate();

    const struct
    {
        StatusLabel *Part;
        PartText Text;
    } parts[] = {{outcomePart, outcome}, {statePart, state}, {connectionPart, connection}};
    for (const auto &[part, text] : parts) {
        const QString shown = part->ShownText();
        // The contents rectangle leaves out the frame but not the label's margin, which takes room
        // on both sides: 200 pixels with a margin of 2 leave 196 for text.
        const int room = part->contentsRect().width() - 2 * part->margin();
        const QString seen = QStringLiteral("%1 shows \"%2\" in %3 px of \"%4\"")
                                 .arg(part->objectName(), shown)
                                 .arg(room)
                                 .arg(text.Whole);
        QVERIFY2(part->fontMetrics().horizontalAdvance(shown) <= room, qPrintable(seen));
        // Fitting is not enough, as a text cut with an ellipsis fits too, so it must be one of the
        // two given. Without the test for an empty short form, a part that has none could show
        // nothing and still pass.
        QVERIFY2(shown == text.Whole || (!text.Short.isEmpty() && shown == text.Short), qPrintable(seen));
    }
}

// A hint shows as its control's tooltip; neither a control's nor a menu
// item's takes the outcome's place in the status bar.
void TestStatusBar::hintsLeaveTheOutcome()
{
    TLogoAppForm &w = *m_window;
    auto *outcomePart = Find<StatusLabel>(w, "TransferOutcomeLabel");
    outcomePart->setText(QStringLiteral("Send All: 345 commands, all answered."));
    QPushButton *read = Find<QPushButton>(w, "ReadQvr1Button");
    QCOMPARE(read->toolTip(), QStringLiteral("Load settings from QVR-1"));

    // The event Qt sends when the pointer enters a widget with a status tip. It travels up through
    // the parents, and a main window by default shows it in its status bar as a temporary message.
    QStatusTipEvent hint(read->toolTip());
    QApplication::sendEvent(read, &hint);
    // Does for a menu item what highlighting it does: sends its status tip to the window.
    Find<QAction>(w, "MixerReadQvr1Item")->showStatusText(&w);
    Find<QAction>(w, "ShowSkinMenu")->showStatusText(&w);
    QApplication::processEvents();
    // A temporary message would hide the bar's ordinary widgets, so there must be none, and the
    // outcome must still be visible with its own text.
    QCOMPARE(w.statusBar()->currentMessage(), QString());
    QVERIFY(outcomePart->isVisible());
    QCOMPARE(outcomePart->ShownText(), QStringLiteral("Send All: 345 commands, all answered."));
    // Menus do not show their items' tooltips unless told to, so without this setting the hints
    // would appear nowhere.
    QVERIFY(Find<QMenu>(w, "MixerMenu")->toolTipsVisible());
}

// Qt Test calls this after the last test, so the window and its worker end here and not in the
// test object's destructor.
void TestStatusBar::cleanupTestCase()
{
    m_window.reset();
}

QVR_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
