// A reply counts only for its own command, through the window on the
// simulator library in virtual time: a mixer that answers a level write
// with the echo of the command before it (and does not carry it out), and
// one that answers every command twice, leave no false claim in the status
// bar, the marks, the Overview or the refusal box.

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "Commands.h"
#include "ConfigPages.h"
#include "MixerState.h"
#include "ModalScript.h"
#include "OverviewWindow.h"
#include "SettingsStore.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TCompareDlg.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "WindowControls.h"

namespace {

const QString Holds = QStringLiteral("the QVR-1 holds what the pages show");

// Zone 5 at a level of its own on the pages: the edit that goes.
constexpr int Zone = 4;
constexpr int EditedLevel = 10;
const QByteArray LevelWrite = "Z5.MU,L10";
const QByteArray LevelQuery = "Z5.MU,LQ";

int LevelSetting()
{
    return Commands::SettingIndex(ConfigPart::Output(Zone), QStringLiteral("Level"));
}

QString StateText(QWidget &w)
{
    return Find<QLabel>(w, "MixerStateLabel")->text();
}

// The window on the simulator, read once so that it knows the mixer, on the
// OUTPUTS page with zone 5 chosen; the mixer misbehaves only from then on.
struct ReadWindow
{
    ReadWindow()
    {
        window = std::make_unique<TLogoAppForm>(line.TakeWorker());
        window->show();
        QTest::mouseClick(Find<QPushButton>(*window, "ReadQvr1Button"), Qt::LeftButton);
        Read = QTest::qWaitFor([this] { return !window->Transfer().IsRunning(); }, 10000);
        Find<QTabWidget>(*window, "PageControl")->setCurrentIndex(1);
        Choose(*window, "ZoneSelectComboBox", Zone);
        line.Mixer.ClearArrivals();
    }
    ~ReadWindow() { line.Hold->Release(); }

    SimulatedLine line;
    std::unique_ptr<TLogoAppForm> window;
    bool Read = false;
};

} // namespace

class TestMainWindowReplies : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void staleEchoIsNoAnswer_data();
    void staleEchoIsNoAnswer();
    void repliesTwiceRefusalIsTheLevels();
};

void TestMainWindowReplies::init()
{
    QSettings settings = SettingsStore();
    settings.remove(QStringLiteral("Verify"));
}

void TestMainWindowReplies::staleEchoIsNoAnswer_data()
{
    QTest::addColumn<QByteArrayList>("stale");
    QTest::addColumn<QStringList>("verified"); // the comparison's summary and lines
    QTest::addColumn<bool>("levelKnown");      // after the read-back

    // The read-back finds the level the mixer kept.
    QTest::newRow("the level write") << QByteArrayList{LevelWrite}
                                     << QStringList{QStringLiteral(
                                                        "The QVR-1 does not hold what was sent, in 1 setting:"),
                                                    QStringLiteral("Zone 5 Level: pages -10 dB, mixer -61 dB")}
                                     << true;
    // And its read-back query gets the echo of the one before: not read.
    QTest::newRow("the level write and its query")
        << QByteArrayList{LevelWrite, LevelQuery}
        << QStringList{QStringLiteral("1 setting could not be read: Zone 5 Level.")} << false;
}

// Send Changes with Verify After Send: the stale echo answers nothing, so
// the level is not taken as held, and the read-back says what the mixer
// does hold, or that it could not be read.
void TestMainWindowReplies::staleEchoIsNoAnswer()
{
    QFETCH(QByteArrayList, stale);
    QFETCH(QStringList, verified);
    QFETCH(bool, levelKnown);

    ReadWindow f;
    QVERIFY(f.Read);
    TLogoAppForm &w = *f.window;
    QCOMPARE(StateText(w), Holds);
    const qint32 held = f.line.Mixer.Config().Outputs[Zone].Level;
    QVERIFY(held != EditedLevel);
    w.findChild<QAction *>(QStringLiteral("VerifyAfterSendItem"))->setChecked(true);
    Choose(w, "LevelComboBox", EditedLevel);
    f.line.Mixer.Options().StalePrefixes = stale;

    QStringList seen;
    ModalScript script;
    // The echo of the command before answers nothing: the one command went
    // out without an answer.
    script.Answer(QMessageBox::Ok);
    script.Inspect(QStringLiteral("TCompareDlg"), [&seen](QWidget *dialog) {
        auto *compare = qobject_cast<TCompareDlg *>(dialog);
        seen = QStringList{compare->Summary()} + compare->Differences();
        Find<QPushButton>(*compare, "CloseButton")->click();
    });
    QTest::keyClick(&w, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done() && !w.Transfer().IsRunning(), 20000);
    QCOMPARE(script.Texts.first(),
             QStringLiteral("The QVR-1 did not answer the 1 command. Check the port and the cable."));

    // Only the level went, then only its query; the mixer kept its level.
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<" + LevelWrite + "/>"});
    QVERIFY2(Received(f.line.Mixer).endsWith("<" + LevelQuery + "/>"), Received(f.line.Mixer).constData());
    QCOMPARE(f.line.Mixer.Config().Outputs[Zone].Level, held);

    QCOMPARE(seen, verified);
    // Nothing claims the mixer holds the level: it differs, or is not known.
    const MixerState &mixer = w.Mixer();
    QCOMPARE(mixer.IsKnown(ConfigPart::Output(Zone)), levelKnown);
    QCOMPARE(mixer.ChangedSettings(w.Config(), ConfigPart::Output(Zone)), QList<int>{LevelSetting()});
    if (levelKnown)
        QCOMPARE(mixer.Held().Outputs[Zone].Level, held);
    QVERIFY2(!StateText(w).contains(QStringLiteral("holds what the pages show")), qPrintable(StateText(w)));
    QVERIFY(!w.Pages().OutputMark(Zone).isEmpty());
    for (int o = 0; o < OutputCount; ++o) {
        if (o != Zone)
            QVERIFY2(w.Pages().OutputMark(o).isEmpty(), qPrintable(w.Pages().OutputMark(o)));
    }
    // The Overview marks the level as differing (bold) or not known (italic).
    w.Overview().show();
    auto *table = Find<QTableWidget>(w.Overview(), "OverviewTable");
    const int column = OverviewWindow::Column(QStringLiteral("Level"));
    QVERIFY(column >= 0);
    QTRY_VERIFY(levelKnown ? table->item(OverviewWindow::OutputRow(Zone), column)->font().bold()
                           : table->item(OverviewWindow::OutputRow(Zone), column)->font().italic());
    QVERIFY(!w.TransferOutcomeText().contains(QStringLiteral("holds exactly")));
}

// Every reply comes twice, the copy 90 ms later, and the level write is
// refused: the refusal box names the level and nothing else, and its Send
// Again sends the level alone.
void TestMainWindowReplies::repliesTwiceRefusalIsTheLevels()
{
    ReadWindow f;
    QVERIFY(f.Read);
    TLogoAppForm &w = *f.window;
    Choose(w, "LevelComboBox", EditedLevel);
    f.line.Mixer.Options().RepeatAfterMs = 90;
    f.line.Mixer.Options().RefusePrefixes = {LevelWrite};

    QString refused;
    QByteArrayList firstWrites;
    ModalScript script;
    // The box comes once the transfer has ended: the mixer is the test's again.
    script.Inspect(QString(), [&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        refused = box->text();
        firstWrites = Writes(f.line.Mixer);
        f.line.Mixer.Options().RefusePrefixes.clear();
        f.line.Mixer.ClearArrivals();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("Send Again"))
                button->click();
        }
    });
    Find<QPushButton>(w, "SendOutputButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(script.Done() && !w.Transfer().IsRunning(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(f.line.Mixer.Config().Outputs[Zone].Level == EditedLevel, 20000);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(script.Unexpected.isEmpty());

    QVERIFY(firstWrites.contains("<" + LevelWrite + "/>"));
    QCOMPARE(refused,
             QStringLiteral("The QVR-1 refused 1 setting (1 of %1 commands): Zone 5: Level.").arg(firstWrites.size()));
    QCOMPARE(Received(f.line.Mixer), "<" + LevelWrite + "/>");
    QCOMPARE(StateText(w), Holds);
}

QVR_TEST_MAIN(TestMainWindowReplies)
#include "tst_mainwindow_replies.moc"
