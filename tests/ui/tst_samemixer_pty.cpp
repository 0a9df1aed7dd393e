// The quiet spell after which Live asks the mixer whether it is the one
// known, once end to end: the window on its own line to qvr1sim on a
// pseudo-terminal, on the real clock.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "LineWorker.h"
#include "LiveMode.h"
#include "ModalScript.h"
#include "SimulatorProcess.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "WindowControls.h"

class TestSameMixerPty : public QObject
{
    Q_OBJECT

private slots:
    void liveAsksAfterAQuietSpell();
};

void TestSameMixerPty::liveAsksAfterAQuietSpell()
{
    SimulatorProcess sim;
    QVERIFY(sim.IsReady());
    QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"))
        .setValue(QStringLiteral("Devices/COM1"), sim.Device());
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(Find<QLabel>(w, "ConnectionStatusLabel")->text(), QStringLiteral("COM1 (%1)").arg(sim.Device()));
    const auto log = [&w] { return w.Log().Edit()->toPlainText(); };
    const auto edit = [&w](int level) {
        Choose(w, "LevelComboBox", level);
        return QTest::qWaitFor([&w] { return w.Live().IsIdle(); }, 10000);
    };

    w.Live().SetSettleMs(20);
    ModalScript script;
    script.Press(QStringLiteral("LiveQuestionBox"), QStringLiteral("Edits only"));
    QTest::mouseClick(Find<QCheckBox>(w, "LiveCheckBox"), Qt::LeftButton);
    QTRY_VERIFY(script.Done() && w.Live().IsOn());
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    Choose(w, "ZoneSelectComboBox", 4);

    // Edits close together go alone.
    QVERIFY(edit(12));
    QVERIFY(edit(13));
    QVERIFY(log().contains(QStringLiteral("<Z5.MU,L13/>")));
    QVERIFY(!log().contains(QStringLiteral("<SY,VQ/>")));

    // The line quiet for longer than the spell: the version goes first (no
    // name of the mixer is known to ask).
    const qint64 quietFrom = w.Worker().NowMs();
    QVERIFY(QTest::qWaitFor([&w, quietFrom] { return w.Worker().NowMs() - quietFrom > LineWorker::QuietSpellMs + 300; },
                            LineWorker::QuietSpellMs + 10000));
    QVERIFY(edit(14));
    QTRY_VERIFY(log().contains(QStringLiteral("<Z5.MU,L14/>")));
    const QString text = log();
    QCOMPARE(text.count(QStringLiteral("<SY,VQ/>")), 1);
    QVERIFY(text.indexOf(QStringLiteral("<Z5.MU,L13/>")) < text.indexOf(QStringLiteral("<SY,VQ/>")));
    QVERIFY(text.indexOf(QStringLiteral("<SY,VQ/>")) < text.indexOf(QStringLiteral("<Z5.MU,L14/>")));
    QVERIFY(w.Live().IsOn());
    QVERIFY(script.Done());
}

QVR_TEST_MAIN(TestSameMixerPty)
#include "tst_samemixer_pty.moc"
