// What the window knows of the mixer is trusted only while the mixer is
// known to be the same one. Once the line has been quiet for longer than
// LineWorker::QuietSpellMs, Send Changes and Live first ask the version and
// the names of what is about to go (every name when nothing would), and a
// mixer swapped on the cable for another of the same version that differs in
// one name is told apart: what is known is forgotten and Send Changes goes on
// as when nothing is known. A Get Version that got no answer, and an answer
// that could not be read, leave the mixer not known to be the same. All of it
// through the window on the simulator library, with the quiet spells in
// virtual time.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include "Commands.h"
#include "ConfigPages.h"
#include "LineWorker.h"
#include "LiveMode.h"
#include "MessageBoxCatcher.h"
#include "ModalScript.h"
#include "OverviewWindow.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "WindowControls.h"

namespace {

const QString Holds = QStringLiteral("the QVR-1 holds what the pages show");
const QString AlreadyHolds = QStringLiteral("The QVR-1 already holds these settings.");
const QString Swapped = QStringLiteral("the QVR-1 answered \"Terrace 2\" for Zone 5 Name, not \"Terrace\": it is "
                                       "another one, and what it holds is not known");

// A site whose zone 5 is the terrace; the mixer of the next rack differs
// from it in that one name.
DeviceConfig Site(const QByteArray &terrace)
{
    DeviceConfig config;
    config.Outputs[4].Name = terrace;
    config.Outputs[2].Name = "Bar";
    config.Inputs[0].Name = "Radio";
    return config;
}

// Every framed command the mixer got, queries only.
QByteArrayList Queries(const MixerSimulator &mixer)
{
    QByteArrayList queries;
    const QByteArray bytes = Received(mixer);
    qsizetype from = 0;
    for (qsizetype end = bytes.indexOf("/>"); end >= 0; end = bytes.indexOf("/>", from)) {
        const QByteArray framed = bytes.mid(from, end + 2 - from);
        if (framed.endsWith("Q/>"))
            queries << framed;
        from = end + 2;
    }
    return queries;
}

// The version and every zone, group and input name, as asked when nothing
// would go.
QByteArrayList EveryName()
{
    QByteArrayList asked{"<SY,VQ/>"};
    for (int z = 1; z <= 8; ++z)
        asked << "<Z" + QByteArray::number(z) + ",LQ/>";
    for (int g = 1; g <= 4; ++g)
        asked << "<G" + QByteArray::number(g) + ",LQ/>";
    for (int i = 1; i <= 8; ++i)
        asked << "<L" + QByteArray::number(i) + ",LQ/>";
    return asked;
}

// The window on the simulator, read once so that it knows the mixer, on the
// OUTPUTS page.
struct SiteWindow
{
    SiteWindow()
    {
        line.Mixer.SetConfig(Site("Terrace"));
        window = std::make_unique<TLogoAppForm>(line.TakeWorker());
        window->show();
        QTest::mouseClick(Find<QPushButton>(*window, "ReadQvr1Button"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !window->Transfer().IsRunning(); }, 10000));
        Find<QTabWidget>(*window, "PageControl")->setCurrentIndex(1);
        line.Mixer.ClearArrivals();
    }
    ~SiteWindow() { line.Hold->Release(); }

    // The cable moved to the next rack's mixer, of the same version.
    void Swap() { line.Mixer.SetConfig(Site("Terrace 2")); }
    bool SendChanges()
    {
        QTest::mouseClick(Find<QPushButton>(*window, "SendChangesButton"), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !window->Transfer().IsRunning(); }, 10000);
    }
    QString State() const { return Find<QLabel>(*window, "MixerStateLabel")->text(); }
    QString Since() const { return Find<QLabel>(*window, "MixerKnownSinceLabel")->text(); }
    QString OverviewSince() const { return Find<QLabel>(window->Overview(), "OverviewKnownSinceLabel")->text(); }

    SimulatedLine line;
    std::unique_ptr<TLogoAppForm> window;
};

bool IsKnownSince(const QString &text)
{
    return QRegularExpression(QStringLiteral("^known since \\d\\d:\\d\\d$")).match(text).hasMatch();
}

} // namespace

class TestMainWindowSameMixer : public QObject
{
    Q_OBJECT

private slots:
    void sendChangesAsksAfterAQuietSpell_data();
    void sendChangesAsksAfterAQuietSpell();
    void swappedMixerGetsWhatDiffers();
    void liveAsksBeforeAnEdit_data();
    void liveAsksBeforeAnEdit();
    void doubtLeavesTheMixerUnconfirmed_data();
    void doubtLeavesTheMixerUnconfirmed();
    void earlyMixerIsAskedItsVersion();
};

void TestMainWindowSameMixer::sendChangesAsksAfterAQuietSpell_data()
{
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<QByteArrayList>("asked");
    QTest::newRow("quiet 14 s") << 14000 << false << QByteArrayList{};
    QTest::newRow("quiet 16 s, the same mixer") << 16000 << false << EveryName();
    QTest::newRow("quiet 16 s, another mixer") << 16000 << true << EveryName();
    QTest::newRow("quiet an hour, the same mixer") << 3600000 << false << EveryName();
}

void TestMainWindowSameMixer::sendChangesAsksAfterAQuietSpell()
{
    QFETCH(int, quietMs);
    QFETCH(bool, swapped);
    QFETCH(QByteArrayList, asked);
    SiteWindow f;
    TLogoAppForm &w = *f.window;
    w.Overview().show();
    QVERIFY(IsKnownSince(f.Since()));
    QCOMPARE(f.OverviewSince(), QStringLiteral("What the QVR-1 holds: %1.").arg(f.Since()));

    if (swapped)
        f.Swap();
    f.line.Clock.Advance(quietMs);
    const bool found = swapped && !asked.isEmpty();
    ModalScript script;
    if (found)
        script.Press(QStringLiteral("SendChangesQuestionBox"), QStringLiteral("Cancel"));
    QVERIFY(f.SendChanges());
    QCOMPARE(Queries(f.line.Mixer), asked);
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{});
    QVERIFY(script.Done());
    if (!found) {
        QCOMPARE(w.TransferOutcomeText(), AlreadyHolds);
        QCOMPARE(f.State(), Holds);
        QVERIFY(IsKnownSince(f.Since()));
        QVERIFY(w.Pages().OutputMark(4).isEmpty());
        // Confirmed again: a second Send Changes at once asks nothing.
        f.line.Mixer.ClearArrivals();
        QVERIFY(f.SendChanges());
        QCOMPARE(f.line.Mixer.Arrivals().size(), 0);
        return;
    }
    // What was known is forgotten: no claim is left, every part is marked.
    QCOMPARE(f.State(), Swapped);
    QVERIFY(!w.Mixer().AnyKnown());
    QVERIFY(f.Since().isEmpty() || !f.window->findChild<QLabel *>(QStringLiteral("MixerKnownSinceLabel"))->isVisible());
    for (int o = 0; o < OutputCount; ++o)
        QVERIFY(!w.Pages().OutputMark(o).isEmpty());
    QTRY_COMPARE(f.OverviewSince(), QStringLiteral("What the QVR-1 holds is not known."));
    QVERIFY(w.TransferOutcomeText() != AlreadyHolds);
}

void TestMainWindowSameMixer::swappedMixerGetsWhatDiffers()
{
    // The case of the rack: the pages were read from one mixer, the cable
    // goes to the next one of the same version, zone 5's level is edited.
    SiteWindow f;
    TLogoAppForm &w = *f.window;
    Choose(w, "ZoneSelectComboBox", 4);
    Choose(w, "LevelComboBox", 10);
    f.Swap();
    f.line.Clock.Advance(LineWorker::QuietSpellMs + 1000);

    // The mixer is asked its version and the name of zone 5; it is another,
    // so Send Changes asks as when nothing is known, and reads it first.
    ModalScript script;
    script.Press(QStringLiteral("SendChangesQuestionBox"), QStringLiteral("Read QVR1 First"));
    QTest::keyClick(&w, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done() && !w.Transfer().IsRunning() && f.line.Mixer.Config().Outputs[4].Level == 10,
                             20000);
    const QByteArrayList queries = Queries(f.line.Mixer);
    QCOMPARE(queries.mid(0, 2), (QByteArrayList{"<SY,VQ/>", "<Z5,LQ/>"}));
    QCOMPARE(Writes(f.line.Mixer), (QByteArrayList{"<Z5,L=Terrace/>", "<Z5.MU,L10/>"}));
    QCOMPARE(f.line.Mixer.Config().Outputs[4].Name, QByteArray("Terrace"));
    QCOMPARE(f.State(), Holds);
    QVERIFY(IsKnownSince(f.Since()));
}

void TestMainWindowSameMixer::liveAsksBeforeAnEdit_data()
{
    QTest::addColumn<bool>("swapped");
    QTest::newRow("the same mixer") << false;
    QTest::newRow("another mixer") << true;
}

void TestMainWindowSameMixer::liveAsksBeforeAnEdit()
{
    QFETCH(bool, swapped);
    SiteWindow f;
    TLogoAppForm &w = *f.window;
    w.Live().SetSettleMs(20);
    ModalScript script;
    if (swapped)
        script.Answer(QMessageBox::Ok);
    QTest::mouseClick(Find<QCheckBox>(w, "LiveCheckBox"), Qt::LeftButton);
    QVERIFY(w.Live().IsOn());

    // An edit within the spell goes alone.
    Choose(w, "ZoneSelectComboBox", 4);
    Choose(w, "LevelComboBox", 12);
    QVERIFY(QTest::qWaitFor([&w] { return w.Live().IsIdle(); }, 10000));
    QCOMPARE(Received(f.line.Mixer), QByteArray("<Z5.MU,L12/>"));

    f.line.Mixer.ClearArrivals();
    if (swapped)
        f.Swap();
    f.line.Clock.Advance(LineWorker::QuietSpellMs + 1000);
    Choose(w, "LevelComboBox", 10);
    QVERIFY(QTest::qWaitFor([&w] { return w.Live().IsIdle(); }, 10000));
    // Asked first, on the line's queue, then the edit.
    QCOMPARE(Queries(f.line.Mixer), (QByteArrayList{"<SY,VQ/>", "<Z5,LQ/>"}));
    QCOMPARE(Writes(f.line.Mixer), QByteArrayList{"<Z5.MU,L10/>"});
    QVERIFY(w.Live().IsOn());
    QTRY_VERIFY(script.Done());
    if (!swapped) {
        QCOMPARE(f.State(), Holds);
        QCOMPARE(script.Texts, QStringList{});
        return;
    }
    // Only the edit is known of the other mixer.
    QCOMPARE(script.Texts.size(), 1);
    QVERIFY2(script.Texts.first().contains(Swapped), qPrintable(script.Texts.first()));
    QVERIFY(!w.Mixer().IsKnown(ConfigPart::Output(4)));
    QVERIFY(!w.Mixer().IsKnown(ConfigPart::Output(0)));
    const int level = Commands::SettingIndex(ConfigPart::Output(4), QStringLiteral("Level"));
    QVERIFY(level >= 0);
    QVERIFY(!w.Mixer().ChangedSettings(w.Config(), ConfigPart::Output(4)).contains(level));
    QVERIFY(f.State() != Holds);
}

void TestMainWindowSameMixer::doubtLeavesTheMixerUnconfirmed_data()
{
    QTest::addColumn<QString>("doubt");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("sendAll");
    const QString silent = QStringLiteral("the QVR-1 did not answer: it may not be the one whose settings are known");
    QTest::newRow("Get Version without an answer") << "silent" << silent << false;
    QTest::newRow("Get Version answered with noise")
        << "noise"
        << QStringLiteral("an answer could not be read: the QVR-1 may not be the one whose settings are known")
        << false;
    QTest::newRow("Get Version without an answer, then Send All") << "silent" << silent << true;
}

void TestMainWindowSameMixer::doubtLeavesTheMixerUnconfirmed()
{
    QFETCH(QString, doubt);
    QFETCH(QString, state);
    QFETCH(bool, sendAll);
    SiteWindow f;
    TLogoAppForm &w = *f.window;
    const QString since = f.Since();
    auto boxes = std::make_unique<MessageBoxCatcher>();

    (doubt == QStringLiteral("silent") ? f.line.Mixer.Options().Silent : f.line.Mixer.Options().NoiseReplies) = true;
    QTest::mouseClick(Find<QPushButton>(w, "VersionButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QTRY_COMPARE(boxes->Texts.size(), 1);
    boxes.reset();
    // No claim that the mixer holds the pages; what is known is kept until
    // the mixer is asked.
    QCOMPARE(f.State(), state);
    QCOMPARE(f.Since(), QStringLiteral("not confirmed since ") + since.mid(QStringLiteral("known since ").size()));
    QVERIFY(w.Mixer().AnyKnown());

    // Send Changes asks at once, without a quiet spell; the same mixer,
    // answering again, is confirmed. A Send All the mixer took whole
    // confirms what it sent.
    f.line.Mixer.Options().Silent = false;
    f.line.Mixer.Options().NoiseReplies = false;
    if (sendAll) {
        ModalScript script;
        script.Press(QStringLiteral("TSendDlg"), QStringLiteral("OK"));
        QTest::mouseClick(Find<QPushButton>(w, "SendButton"), Qt::LeftButton);
        QTRY_VERIFY(script.Done() && !w.Transfer().IsRunning());
        QCOMPARE(f.State(), Holds);
        QVERIFY(IsKnownSince(f.Since()));
        f.line.Mixer.ClearArrivals();
        QVERIFY(f.SendChanges());
        QCOMPARE(f.line.Mixer.Arrivals().size(), 0);
        QCOMPARE(w.TransferOutcomeText(), AlreadyHolds);
        return;
    }
    f.line.Mixer.ClearArrivals();
    QVERIFY(f.SendChanges());
    QCOMPARE(Queries(f.line.Mixer), EveryName());
    QCOMPARE(w.TransferOutcomeText(), AlreadyHolds);
    QCOMPARE(f.State(), Holds);
    QVERIFY(IsKnownSince(f.Since()));
}

void TestMainWindowSameMixer::earlyMixerIsAskedItsVersion()
{
    // An early mixer cannot report its names: its version alone is asked,
    // and the names, which Send Changes always sends it, go.
    SimulatedLine line;
    line.Mixer.SetVersion("1.04");
    line.Mixer.SetConfig(Site("Terrace"));
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Transfer().IsRunning(), 10000);
    ModalScript noQuestion;
    line.Mixer.ClearArrivals();
    line.Clock.Advance(LineWorker::QuietSpellMs + 1000);
    QTest::keyClick(&w, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Transfer().IsRunning() && !Writes(line.Mixer).isEmpty(), 10000);
    QCOMPARE(Queries(line.Mixer), QByteArrayList{"<SY,VQ/>"});
    // The pages keep their own names: the mixer could not report its own.
    QVERIFY(Writes(line.Mixer).contains("<Z5,L=Zone 5/>"));
    QVERIFY(noQuestion.Done());
    line.Hold->Release();
}

QVR_TEST_MAIN(TestMainWindowSameMixer)
#include "tst_mainwindow_samemixer.moc"
