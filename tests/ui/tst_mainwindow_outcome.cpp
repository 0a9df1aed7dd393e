// What the window tells of a transfer against the project's mixer simulator
// in virtual time, with its faults switched on: the status bar and the boxes
// at the end, the progress dialog while the mixer stays silent, and the
// question before a read-back replaces unsaved changes.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "FaultyMixers.h"
#include "MessageBoxCatcher.h"
#include "ModalScript.h"
#include "ReadBack.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "WindowControls.h"

Q_DECLARE_METATYPE(SimulatorOptions)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestMainWindowOutcome : public QObject
{
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
    void progressTellsOfASilentLine();
    void readBackOverUnsavedChanges_data();
    void readBackOverUnsavedChanges();
    void askBeforeResetAndSetDefaults_data();
    void askBeforeResetAndSetDefaults();
    void sendAgainAfterARefusal();
    void sendAgainAfterNoAnswer();
};

// How the window tells the end of a transfer: the status bar always, a box
// when the mixer refused or did not answer.
void TestMainWindowOutcome::outcome_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("icon"); // of the box; NoIcon for none

    const SimulatorOptions refusing = FaultyMixers::Refusing({"Z3.MU,L"});
    const SimulatorOptions silent = FaultyMixers::Silent();
    const SimulatorOptions dropping = FaultyMixers::Dropping(10);
    const QString send = QStringLiteral("SendOutputButton");
    QTest::newRow("all answered") << send << SimulatorOptions() << "Zone 3 sent: 27 commands, all answered."
                                  << int(QMessageBox::NoIcon);
    QTest::newRow("some unanswered") << send << dropping
                                     << "Zone 3 sent: 27 commands, 2 of 27 got no answer. No answer came for 2 "
                                        "settings: Zone 3: Mic priority 1, Line input 7."
                                     << int(QMessageBox::NoIcon);
    QTest::newRow("refused") << send << refusing << "The QVR-1 refused 1 setting (1 of 27 commands): Zone 3: Level."
                             << int(QMessageBox::Warning);
    QTest::newRow("silent") << send << silent
                            << "The QVR-1 did not answer any of the 27 commands. Check the port and the cable."
                            << int(QMessageBox::Critical);
    QTest::newRow("set defaults") << QStringLiteral("SetDefaultButton") << SimulatorOptions()
                                  << "Set Defaults: the QVR-1 answered." << int(QMessageBox::NoIcon);
    QTest::newRow("reset, silent") << QStringLiteral("ResetButton") << silent
                                   << "Reset QVR1: the QVR-1 did not answer. Check the port and the cable."
                                   << int(QMessageBox::Critical);
    QTest::newRow("get version") << QStringLiteral("VersionButton") << SimulatorOptions() << "QVR-1 version 1.05"
                                 << int(QMessageBox::NoIcon);
    QTest::newRow("get version from the Mixer menu") << QStringLiteral("MixerGetVersionItem") << SimulatorOptions()
                                                     << "QVR-1 version 1.05" << int(QMessageBox::NoIcon);
}

void TestMainWindowOutcome::outcome()
{
    QFETCH(QString, button);
    QFETCH(SimulatorOptions, options);
    QFETCH(QString, status);
    QFETCH(int, icon);

    SimulatedLine line(options);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Choose(w, "ZoneSelectComboBox", 2);
    // Reset QVR1 and Set Defaults ask first; the boxes after the transfer
    // come once the click is over.
    if (button == QLatin1String("SetDefaultButton") || button == QLatin1String("ResetButton"))
        AnswerNextQuestion(QMessageBox::Yes);
    if (auto *item = w.findChild<QAction *>(button))
        item->trigger();
    else
        Find<QPushButton>(w, qPrintable(button))->click();
    MessageBoxCatcher boxes;
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QTRY_COMPARE(w.TransferOutcomeText(), status);
    if (icon == QMessageBox::NoIcon) {
        QVERIFY(boxes.Texts.isEmpty());
    } else {
        QTRY_COMPARE(boxes.Texts, QStringList{status});
        QCOMPARE(boxes.Icons, QList<QMessageBox::Icon>{QMessageBox::Icon(icon)});
    }
    QVERIFY(w.isEnabled());
}

// A transfer into a line that has gone quiet says so while it runs, so the
// user can stop it rather than wait for every command to go unanswered.
void TestMainWindowOutcome::progressTellsOfASilentLine()
{
    SimulatedLine line;
    line.Mixer.Options().Silent = true;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const auto holdAfter = [&line](int exchanges) {
        line.Hold->HoldAt = exchanges + 1;
        line.Hold->Go.release();
        return line.Hold->WaitHeld(10000);
    };
    line.Hold->HoldAt = 5;
    Find<QPushButton>(w, "SendAllOutputButton")->click();
    QVERIFY(line.Hold->WaitHeld(10000));
    QTRY_VERIFY(w.Transfer().ProgressDialog());
    QProgressDialog *progress = w.Transfer().ProgressDialog();
    // Four unanswered: not yet worth a word.
    QTRY_VERIFY(progress->labelText().startsWith(QStringLiteral("4 of 310 commands")));
    QVERIFY(!progress->labelText().contains(QStringLiteral("No answer")));

    QVERIFY(holdAfter(6));
    QTRY_VERIFY(progress->labelText().startsWith(QStringLiteral("6 of 310 commands")));
    QCOMPARE(progress->labelText().section(QLatin1Char('\n'), 1),
             QStringLiteral("No answer from the QVR-1 to the last 6 commands."));

    // The mixer answers again from the eighth command on (the seventh went
    // out before it woke), and the line goes away. The line thread is held
    // meanwhile, so the mixer is the test's for the moment.
    line.Mixer.Options().Silent = false;
    QVERIFY(holdAfter(7));
    QTRY_VERIFY(progress->labelText().contains(QStringLiteral("last 7 commands")));
    QVERIFY(holdAfter(8));
    QTRY_VERIFY(progress->labelText().startsWith(QStringLiteral("8 of 310 commands")));
    QVERIFY(!progress->labelText().contains(QStringLiteral("No answer")));

    line.Hold->Release();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY2(w.TransferOutcomeText().startsWith(
                 QStringLiteral("Outputs sent: 310 commands, 7 of 310 got no answer. No answer came for 7 settings: ")),
             qPrintable(w.TransferOutcomeText()));
}

void TestMainWindowOutcome::readBackOverUnsavedChanges_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("read");
    QTest::newRow("no unsaved changes: no question") << false << QStringList() << true;
    QTest::newRow("unsaved changes kept")
        << true << QStringList{QStringLiteral("Ok to overwrite current config")} << false;
}

void TestMainWindowOutcome::readBackOverUnsavedChanges()
{
    QFETCH(bool, modified);
    QFETCH(QStringList, questions);
    QFETCH(bool, read);

    DeviceConfig held;
    held.Outputs[1].Name = "Reception";
    SimulatedLine line;
    line.Mixer.SetConfig(held);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Config().Outputs[1].Name = "Bar";
    if (modified)
        w.MarkModified();

    ModalScript script;
    if (modified)
        script.Answer(QMessageBox::No);
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(script.Done());
    QCOMPARE(script.Texts, questions);
    QCOMPARE(w.Config().Outputs[1].Name, read ? QByteArray("Reception") : QByteArray("Bar"));
    QCOMPARE(line.Mixer.FramesReceived(), read ? ReadBack::CurrentDeviceCommands : 0);
    // Either way the configuration counts as unsaved: read, or as it was.
    QVERIFY(w.State().Modified);
}

// Commands left without an answer name their settings, and Mixer > Send
// Again sends those settings alone; without a box, since a send that went
// through stays quiet.
void TestMainWindowOutcome::sendAgainAfterNoAnswer()
{
    SimulatorOptions options;
    options.DropEvery = 10;
    SimulatedLine line(options);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *again = w.findChild<QAction *>(QStringLiteral("MixerSendAgainItem"));
    QVERIFY(again);
    QVERIFY(!again->isEnabled());

    Choose(w, "ZoneSelectComboBox", 2);
    MessageBoxCatcher boxes;
    Find<QPushButton>(w, "SendOutputButton")->click();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QTRY_VERIFY(w.TransferOutcomeText().endsWith(QStringLiteral("Zone 3: Mic priority 1, Line input 7.")));
    QVERIFY(boxes.Texts.isEmpty());
    QVERIFY(again->isEnabled());

    line.Mixer.Options().DropEvery = 0;
    line.Mixer.ClearArrivals();
    again->trigger();
    QTRY_COMPARE(w.TransferOutcomeText(), QStringLiteral("Zone 3 sent: 2 commands, all answered."));
    QTRY_VERIFY(!w.Transfer().IsRunning());
    const QByteArray received = Received(line.Mixer);
    QCOMPARE(received, QByteArray("<Z3.M1,TO/><Z3.L7,E/>"));
    // Nothing is left to send again.
    QVERIFY(!again->isEnabled());
}

QVR_TEST_MAIN(TestMainWindowOutcome)
#include "tst_mainwindow_outcome.moc"

// Reset QVR1 and Set Defaults change what the mixer holds beyond the
// pages' settings: each asks first, from its button and from the Mixer
// menu alike, with No as the default; No sends nothing.
void TestMainWindowOutcome::askBeforeResetAndSetDefaults_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("sent");

    const QString reset = QStringLiteral("Reset the QVR-1? ");
    const QString defaults = QStringLiteral("Store the QVR-1's settings as its defaults? ");
    QTest::newRow("Reset QVR1, yes") << "ResetButton" << QMessageBox::Yes << "Reset QVR1" << reset
                                     << QByteArray("<SY,R/>");
    QTest::newRow("Reset QVR1, no") << "ResetButton" << QMessageBox::No << "Reset QVR1" << reset << QByteArray();
    QTest::newRow("Reset QVR1... in the menu, yes")
        << "MixerResetItem" << QMessageBox::Yes << "Reset QVR1" << reset << QByteArray("<SY,R/>");
    QTest::newRow("Set Defaults, yes") << "SetDefaultButton" << QMessageBox::Yes << "Set Defaults" << defaults
                                       << QByteArray("<SY,SD/>");
    QTest::newRow("Set Defaults, no") << "SetDefaultButton" << QMessageBox::No << "Set Defaults" << defaults
                                      << QByteArray();
    QTest::newRow("Set Defaults... in the menu, no")
        << "MixerSetDefaultsItem" << QMessageBox::No << "Set Defaults" << defaults << QByteArray();
}

void TestMainWindowOutcome::askBeforeResetAndSetDefaults()
{
    QFETCH(QString, control);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, title);
    QFETCH(QString, question);
    QFETCH(QByteArray, sent);

    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QuestionSeen seen;
    AnswerNextQuestion(answer, &seen);
    if (auto *item = w.findChild<QAction *>(control))
        item->trigger();
    else
        Find<QPushButton>(w, qPrintable(control))->click();
    QCOMPARE(seen.Title, title);
    QVERIFY2(seen.Text.startsWith(question), qPrintable(seen.Text));
    QVERIFY(seen.Text.size() > question.size() + 20);
    QCOMPARE(seen.Default, QMessageBox::No);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    const QByteArray received = Received(line.Mixer);
    QCOMPARE(received, sent);
    QCOMPARE(w.TransferOutcomeText().isEmpty(), sent.isEmpty());
}

// A refusal names the settings, part by part, and Send Again in its box
// sends those settings alone, as Send Changes sends them.
void TestMainWindowOutcome::sendAgainAfterARefusal()
{
    SimulatorOptions options;
    options.RefusePrefixes = {"Z3.MU,L", "Z5,L="};
    SimulatedLine line(options);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QString text;
    QStringList buttons;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &w, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        text = box->text();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // What the mixer would not take a moment ago, it takes now.
        line.Mixer.Options().RefusePrefixes.clear();
        line.Mixer.ClearArrivals();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Send Again"))
                button->click();
        }
        poll.stop();
    });
    poll.start(10);
    Find<QPushButton>(w, "SendAllOutputButton")->click();
    QTRY_VERIFY(!poll.isActive());
    QCOMPARE(text, QStringLiteral("The QVR-1 refused 2 settings (2 of 310 commands): Zone 3: Level; Zone 5: Name."));
    QCOMPARE(buttons.size(), 2);
    QVERIFY(buttons.contains(QStringLiteral("Send Again")));

    QTRY_COMPARE(w.TransferOutcomeText(), QStringLiteral("Send Again: 2 commands, all answered."));
    QTRY_VERIFY(!w.Transfer().IsRunning());
    const QByteArray received = Received(line.Mixer);
    QCOMPARE(received, QByteArray("<Z3.MU,L61/><Z5,L=Zone 5/>"));
    QCOMPARE(line.Mixer.Config().Outputs[4].Name, QByteArray("Zone 5"));
}
