// Transfers through the main window over a real pseudo-terminal, against
// the project's mixer simulator: a send and a read-back that lands on the
// pages, and a Cancel in the middle of a send.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "ConfigPages.h"
#include "LogDialog.h"
#include "ModalScript.h"
#include "SimulatorProcess.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"

namespace {

// The framed commands the simulator's trace shows arriving, in order.
QByteArrayList Received(const QByteArray &trace)
{
    static const QRegularExpression rx(QStringLiteral("^rx \\d+ \\d+ (.*)$"));
    QByteArray bytes;
    for (const QByteArray &line : trace.split('\n')) {
        const QRegularExpressionMatch m = rx.match(QString::fromLatin1(line));
        if (m.hasMatch())
            bytes += m.captured(1).toLatin1();
    }
    QByteArrayList commands;
    for (QByteArray &piece : bytes.split('>')) {
        if (!piece.isEmpty())
            commands << piece + '>';
    }
    return commands;
}

void PointCom1At(const QString &device)
{
    QSettings store(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
    store.clear();
    store.setValue(QStringLiteral("Devices/COM1"), device);
    for (int n = 2; n <= 4; ++n)
        store.setValue(QStringLiteral("Devices/COM%1").arg(n), QStringLiteral("/nonexistent/qvr-tty%1").arg(n));
    store.sync();
}

} // namespace

class TestMainWindowTransfer : public QObject
{
    Q_OBJECT

private slots:
    void sendOutputThenReadBack();
    void cancelDuringSendAllOutputs();

private:
    template <typename T> static T *Find(QWidget &w, const char *name)
    {
        T *found = w.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    static void Choose(QWidget &w, const char *combo, int index)
    {
        QComboBox *c = Find<QComboBox>(w, combo);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
};

void TestMainWindowTransfer::sendOutputThenReadBack()
{
    QTemporaryDir dir;
    DeviceConfig known;
    known.Outputs[1].Name = "Reception";
    known.Outputs[1].MaxLevel = 5;
    known.Outputs[1].Level = 20;
    known.Outputs[1].MinLevel = 50;
    known.Eq[1].Treble = 2;
    known.Groups[0] = GroupSettings{0x0F, true};
    known.Inputs[3].Name = "CD";
    known.Inputs[3].Gain = 3;
    known.System.EMSource = 9;
    known.System.ZoneOffset = 15;
    known.System.MicGates = 0x5;
    const QString file = dir.filePath(QStringLiteral("known.qvx"));
    QVERIFY(SaveConfigFile(file, known).Ok);

    SimulatorProcess sim({QStringLiteral("--load"), file});
    QVERIFY2(sim.IsReady(), "the simulator did not start");
    PointCom1At(sim.Device());
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ModalScript noMessages;

    // Zone 3 gets a new name and level on the page and is sent on its own.
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    Choose(w, "ZoneSelectComboBox", 2);
    QLineEdit *name = Find<QLineEdit>(w, "ZoneEdit");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Foyer"));
    Choose(w, "LevelComboBox", 10);
    QTest::mouseClick(Find<QPushButton>(w, "SendOutputButton"), Qt::LeftButton);
    QVERIFY(w.isEnabled());
    const QString log = w.Log().Edit()->toPlainText();
    QVERIFY(log.contains(QStringLiteral("<Z3")));
    QVERIFY(log.contains(QStringLiteral("<z3")));

    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    QVERIFY(w.isEnabled());
    QVERIFY(noMessages.Done());
    QCOMPARE(w.Config().System.DeviceVersion, QByteArray("1.05"));
    QVERIFY(w.State().Modified);
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlo Utility Tool *"));

    // What was sent came back, and so did the file the mixer was loaded from.
    QCOMPARE(name->text(), QStringLiteral("Foyer"));
    QCOMPARE(Find<QComboBox>(w, "LevelComboBox")->currentText(), QStringLiteral("-10"));
    Choose(w, "ZoneSelectComboBox", 1);
    QCOMPARE(name->text(), QStringLiteral("Reception"));
    QCOMPARE(Find<QComboBox>(w, "LevelComboBox")->currentText(), QStringLiteral("-20"));
    QCOMPARE(Find<QComboBox>(w, "MaxLevelComboBox")->currentText(), QStringLiteral("-5"));
    QCOMPARE(Find<QComboBox>(w, "MinLevelComboBox")->currentText(), QStringLiteral("-50"));
    QCOMPARE(Find<QComboBox>(w, "TrebleComboBox")->currentText(), QStringLiteral("+10"));
    Choose(w, "ZoneSelectComboBox", 8);
    QVERIFY(Find<QCheckBox>(w, "GroupMember4CheckBox")->isChecked());
    QVERIFY(!Find<QCheckBox>(w, "GroupMember5CheckBox")->isChecked());
    QVERIFY(Find<QCheckBox>(w, "GroupEnabledCheckBox")->isChecked());
    Choose(w, "InputSelectComboBox", 3);
    QCOMPARE(Find<QLineEdit>(w, "InputEdit")->text(), QStringLiteral("CD"));
    QCOMPARE(Find<QComboBox>(w, "InputGainComboBox")->currentText(), QStringLiteral("+9"));
    QCOMPARE(Find<QComboBox>(w, "EMSourceComboBox")->currentText(), QStringLiteral("Mic 1"));
    QCOMPARE(Find<QComboBox>(w, "HLXOffsetComboBox")->currentText(), QStringLiteral("120"));
    QVERIFY(Find<QCheckBox>(w, "MicGateCheckBox3")->isChecked());
    QVERIFY(!Find<QCheckBox>(w, "MicGateCheckBox2")->isChecked());
}

void TestMainWindowTransfer::cancelDuringSendAllOutputs()
{
    SimulatorProcess sim({QStringLiteral("--trace")});
    QVERIFY2(sim.IsReady(), "the simulator did not start");
    PointCom1At(sim.Device());
    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The one question expected: the refusal of a close request.
    ModalScript script;
    script.Answer(QMessageBox::Ok);

    // Once the progress dialog shows a few commands done, ask to close the
    // window, then press Cancel.
    bool closed = true;
    bool pressed = false;
    QTimer cancel;
    cancel.setInterval(20);
    connect(&cancel, &QTimer::timeout, &w, [&] {
        auto *progress = w.findChild<QProgressDialog *>();
        if (pressed || !progress || !progress->isVisible() || progress->value() < 3)
            return;
        if (auto *button = progress->findChild<QPushButton *>()) {
            pressed = true;
            closed = w.close();
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    cancel.start();
    Find<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    QTest::mouseClick(Find<QPushButton>(w, "SendAllOutputButton"), Qt::LeftButton);
    cancel.stop();

    QVERIFY(pressed);
    QVERIFY(!closed);
    QVERIFY(w.isVisible());
    QVERIFY(w.isEnabled());
    QVERIFY(script.Done());
    QVERIFY(script.Texts.first().startsWith(QStringLiteral("A transfer to the QVR-1 is running.")));
    QVERIFY(!w.Transfer().IsRunning());

    QByteArrayList all;
    QVERIFY(CommandExport::RecordSendAll(w.Config(), all).Ok);
    QByteArrayList logged;
    for (const QString &line : w.Log().Edit()->toPlainText().split(QLatin1Char('\n'))) {
        if (all.contains(line.toLatin1()))
            logged << line.toLatin1();
    }
    // The log holds the first commands of the sequence, exactly those the
    // mixer received, and far from all of the outputs'.
    QVERIFY(logged.size() >= 3);
    QVERIFY(logged.size() < 40);
    QCOMPARE(logged, all.mid(0, logged.size()));
    sim.Stop();
    QCOMPARE(Received(sim.StandardError()), logged);
}

QTEST_MAIN(TestMainWindowTransfer)
#include "tst_mainwindow_transfer.moc"
