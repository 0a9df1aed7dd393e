// The window claims only what the mixer answered, against the simulator
// library on a line in virtual time with a mixer that refuses, is early,
// is another one, or whose line is pulled out: settings that could not be
// read, Compare and Verify that write nothing and call nothing equal that
// was not read, Send Changes that asks before it sends parts whole, and a
// lost line that forgets, is looked for and comes back by itself.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "Commands.h"
#include "ConfigPages.h"
#include "LineDevicePort.h"
#include "MessageBoxCatcher.h"
#include "MixerState.h"
#include "ModalScript.h"
#include "PortNames.h"
#include "PortWatcher.h"
#include "ReadBack.h"
#include "SettingsStore.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TCompareDlg.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "Transfers.h"
#include "WindowControls.h"

Q_DECLARE_METATYPE(SimulatorOptions)

namespace {

const QString NotKnown = QStringLiteral("what the QVR-1 holds is not known");
const QString Holds = QStringLiteral("the QVR-1 holds what the pages show");
const QString HoldsExactly = QStringLiteral("Verify After Send: the QVR-1 holds exactly what was sent.");

QString StateText(QWidget &w)
{
    return Find<QLabel>(w, "MixerStateLabel")->text();
}

QString ConnectionText(QWidget &w)
{
    return Find<QLabel>(w, "ConnectionStatusLabel")->text();
}

// Commands that are no query.
int Writes(const QByteArray &received)
{
    return int(received.count("/>") - received.count("Q/>"));
}

QByteArray Framed(const QByteArrayList &bodies)
{
    QByteArray framed;
    for (const QByteArray &body : bodies)
        framed += CommandChannel::Frame(body);
    return framed;
}

QByteArrayList UnitBodies(const DeviceConfig &config, const ConfigPart &part, const QString &setting)
{
    return Commands::PartUnits(config, part).at(Commands::SettingIndex(part, setting)).Bodies;
}

bool ReadThroughTheWindow(TLogoAppForm &w)
{
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    return QTest::qWaitFor([&w] { return !w.Transfer().IsRunning(); }, 10000);
}

// Presses `caption` in the window `dialogName`, keeping its summary when it
// is the comparison.
std::function<void(QWidget *)> PressAndKeep(const QString &caption, QString &text)
{
    return [caption, &text](QWidget *w) {
        if (auto *compare = qobject_cast<TCompareDlg *>(w))
            text = compare->Summary();
        else if (auto *box = qobject_cast<QMessageBox *>(w))
            text = box->text();
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
            if (button->text() == caption) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no button ") + caption));
    };
}

} // namespace

class TestMainWindowClaims : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void settingsThatCouldNotBeRead();
    void compareWritesNothingToAnEarlyMixer();
    void verifyTellsWhatTheMixerHolds_data();
    void verifyTellsWhatTheMixerHolds();
    void sendChangesAsksBeforeSendingWhole_data();
    void sendChangesAsksBeforeSendingWhole();
    void versionOfTheMixerThatWasSent();
    void cancelledIntoASilentMixer();
    void lostLineComesBack_data();
    void lostLineComesBack();
    void portPickedAfterALostLine();
    void busyDeviceServerSaysSo_data();
    void busyDeviceServerSaysSo();

private:
    QTemporaryDir m_dir;
};

void TestMainWindowClaims::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

void TestMainWindowClaims::init()
{
    QSettings settings = SettingsStore();
    settings.remove(QStringLiteral("Verify"));
    settings.remove(QStringLiteral("Devices"));
}

void TestMainWindowClaims::settingsThatCouldNotBeRead()
{
    SimulatorOptions options;
    options.RefusePrefixes = {"SY,IQ", "Z1.M1,Q"};
    SimulatedLine line(options);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // One query asks zone 1's mic input 1 and its priority.
    const QString notRead =
        QStringLiteral("3 settings could not be read: Zone 1 Mic input 1, Zone 1 Mic priority 1 and Power up mode.");
    ModalScript script;
    script.Answer(QMessageBox::Ok);
    QVERIFY(ReadThroughTheWindow(w));
    QTRY_VERIFY(script.Done());
    QVERIFY2(script.Texts.first().startsWith(notRead), qPrintable(script.Texts.first()));
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("Read QVR1: 237 of 239 queries answered. ") + notRead);
    // Not known is never equal: the two parts count as differing.
    QCOMPARE(StateText(w), QStringLiteral("2 parts differ from the QVR-1"));

    // Send Changes sends those two settings, and asks nothing: no part
    // goes whole.
    line.Mixer.ClearArrivals();
    ModalScript noQuestion;
    QTest::mouseClick(Find<QPushButton>(w, "SendChangesButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY2(noQuestion.Done(), qPrintable(noQuestion.Unexpected.join(QLatin1Char('|')) + w.TransferOutcomeText()));
    QCOMPARE(Received(line.Mixer),
             Framed(UnitBodies(w.Config(), ConfigPart::Output(0), QStringLiteral("Mic input 1"))
                    + UnitBodies(w.Config(), ConfigPart::Output(0), QStringLiteral("Mic priority 1"))
                    + UnitBodies(w.Config(), ConfigPart::System(), QStringLiteral("Power up mode"))));
    QCOMPARE(StateText(w), Holds);
}

void TestMainWindowClaims::compareWritesNothingToAnEarlyMixer()
{
    SimulatedLine line;
    line.Mixer.SetVersion("1.04");
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Pages().ChooseOutput(2);
    const DeviceConfig pages = w.Config();

    QString summary;
    ModalScript script;
    script.Press(QStringLiteral("CompareQuestionBox"), QStringLiteral("Whole Mixer"))
        .Inspect(QStringLiteral("TCompareDlg"), PressAndKeep(QStringLiteral("Close"), summary));
    w.findChild<QAction *>(QStringLiteral("CompareItem"))->trigger();
    QTRY_VERIFY(script.Done());
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY2(summary.startsWith(QStringLiteral("The QVR-1 holds what the pages show.\nThis QVR-1 (version 1.04)")),
             qPrintable(summary));
    QCOMPARE(Writes(Received(line.Mixer)), 0);
    QCOMPARE(line.Mixer.FramesReceived(), ReadBack::EarlyDeviceCommands - 1);
    QCOMPARE(w.Config().Outputs, pages.Outputs);
    QVERIFY(!w.State().Modified);

    // Read QVR1 still hands an early mixer the pages' attenuation.
    line.Mixer.ClearArrivals();
    QVERIFY(ReadThroughTheWindow(w));
    QCOMPARE(Writes(Received(line.Mixer)), 1);
    QVERIFY(Received(line.Mixer).contains("<PM,A"));
}

void TestMainWindowClaims::verifyTellsWhatTheMixerHolds_data()
{
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<QByteArray>("name");    // of zone 1 on the pages
    QTest::addColumn<int>("powerUp");        // the pages' power up mode
    QTest::addColumn<QString>("refusedBox"); // before the comparison; empty: none
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("differences");

    // Nine characters go with a blank after them, and come back so.
    QTest::newRow("a name of nine characters")
        << SimulatorOptions() << QByteArray("Reception") << 0 << QString() << HoldsExactly << QStringList();
    SimulatorOptions refusing;
    refusing.RefusePrefixes = {"SY,ID"};
    QTest::newRow("a refused power up mode")
        << refusing << QByteArray() << 1
        << QStringLiteral("The QVR-1 refused 1 setting (1 of 345 commands): System: Power up mode.")
        << QStringLiteral("The QVR-1 does not hold what was sent, in 1 setting:")
        << QStringList{QStringLiteral("System Power up mode: pages Default, mixer Factory")};
}

void TestMainWindowClaims::verifyTellsWhatTheMixerHolds()
{
    QFETCH(SimulatorOptions, options);
    QFETCH(QByteArray, name);
    QFETCH(int, powerUp);
    QFETCH(QString, refusedBox);
    QFETCH(QString, summary);
    QFETCH(QStringList, differences);

    SimulatedLine line(options);
    TLogoAppForm w(line.TakeWorker());
    w.Config().Outputs[0].Name = name;
    w.Config().System.PowerUpMode = powerUp;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QString refused;
    QStringList seen;
    ModalScript script;
    script.Inspect(QStringLiteral("TSendDlg"), [](QWidget *dialog) {
        Find<QCheckBox>(*dialog, "VerifyCheckBox")->setChecked(true);
        Find<QPushButton>(*dialog, "OKBtn")->click();
    });
    if (!refusedBox.isEmpty())
        script.Answer(QMessageBox::Ok);
    // A box only for what differs: a mixer that holds what was sent is
    // said in the status bar and the log.
    if (!differences.isEmpty()) {
        script.Inspect(QStringLiteral("TCompareDlg"), [&seen](QWidget *dialog) {
            auto *compare = qobject_cast<TCompareDlg *>(dialog);
            seen = QStringList{compare->Summary()} + compare->Differences();
            Find<QPushButton>(*compare, "CloseButton")->click();
        });
    }
    QTest::mouseClick(Find<QPushButton>(w, "SendButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 20000);
    if (differences.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(w.TransferOutcomeText(), summary, 20000);
        QVERIFY(w.Log().Lines().contains(summary.toLatin1()));
        QVERIFY(seen.isEmpty());
    }
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY(script.Unexpected.isEmpty());
    if (!refusedBox.isEmpty())
        QCOMPARE(script.Texts.at(1), refusedBox);
    if (!differences.isEmpty())
        QCOMPARE(seen, QStringList{summary} + differences);
}

void TestMainWindowClaims::sendChangesAsksBeforeSendingWhole_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("queries");
    QTest::addColumn<QString>("state");

    // The read leaves the pages as they are: only zone 3's level goes.
    QTest::newRow("read first") << "Read QVR1 First" << 1 << ReadBack::CurrentDeviceCommands << Holds;
    QTest::newRow("send") << "Send" << 345 << 0 << Holds;
    QTest::newRow("cancel") << "Cancel" << 0 << 0 << NotKnown;
}

void TestMainWindowClaims::sendChangesAsksBeforeSendingWhole()
{
    QFETCH(QString, answer);
    QFETCH(int, writes);
    QFETCH(int, queries);
    QFETCH(QString, state);

    DeviceConfig held;
    held.Outputs[2].Level = 12;
    SimulatedLine line;
    line.Mixer.SetConfig(held);
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const DeviceConfig pages = w.Config();
    const MixerState nothingKnown;
    const Transfers::TransferPlan plan = Transfers::Plan(
        [&pages, &nothingKnown](CommandChannel &c) { return Transfers::SendChanges(c, pages, nothingKnown); });
    QCOMPARE(plan.Commands, 345);

    QString asked;
    QString defaultButton;
    ModalScript script;
    script.Inspect(QStringLiteral("SendChangesQuestionBox"), [&](QWidget *box) {
        defaultButton = static_cast<QMessageBox *>(box)->defaultButton()->text();
        PressAndKeep(answer, asked)(box);
    });
    QTest::keyClick(&w, Qt::Key_F5);
    QTRY_VERIFY(script.Done());
    QTRY_VERIFY_WITH_TIMEOUT(!w.Transfer().IsRunning(), 20000);
    QCOMPARE(asked, QStringLiteral("What the QVR-1 holds of 21 parts is not known: Send Changes would send them whole, "
                                   "345 commands in about %1.")
                        .arg(TransferDialog::DurationText(plan.BudgetMs)));
    QCOMPARE(defaultButton, QStringLiteral("Read QVR1 First"));

    const QByteArray received = Received(line.Mixer);
    QCOMPARE(Writes(received), writes);
    QCOMPARE(int(received.count("/>")) - writes, queries);
    QCOMPARE(line.Mixer.Config().Outputs[2].Level, writes > 0 ? pages.Outputs[2].Level : 12);
    QCOMPARE(w.Config().Outputs, pages.Outputs);
    QCOMPARE(StateText(w), state);
}

void TestMainWindowClaims::versionOfTheMixerThatWasSent()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxCatcher boxes;
    Find<QPushButton>(w, "SendSystemButton")->click();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    const QString afterSend = StateText(w);
    // Known is what was sent; what was not sent is not known.
    QCOMPARE(afterSend, QStringLiteral("The system settings: the QVR-1 holds what the pages show; 20 parts not known"));

    // The first version heard is the mixer the send reached.
    Find<QPushButton>(w, "VersionButton")->click();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(StateText(w), afterSend);
    // Another mixer on the line.
    line.Mixer.SetVersion("1.06");
    Find<QPushButton>(w, "VersionButton")->click();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(StateText(w), QStringLiteral("the QVR-1 answered version 1.06, not 1.05: what it holds is not known"));
    QVERIFY(boxes.Texts.isEmpty());
}

void TestMainWindowClaims::cancelledIntoASilentMixer()
{
    SimulatedLine line;
    line.Mixer.Options().Silent = true;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ModalScript script;
    script.Answer(QMessageBox::Ok);

    // Zone 1 whole, then the first of zone 2.
    const int zone1 = int(Commands::PartUnits(w.Config(), ConfigPart::Output(0)).size());
    line.Hold->HoldAt = 30;
    Find<QPushButton>(w, "SendAllOutputButton")->click();
    QVERIFY(line.Hold->WaitHeld(10000));
    w.Transfer().Cancel();
    line.Hold->Release();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QTRY_VERIFY(script.Done());
    QVERIFY(zone1 < 30);
    const QString words = QStringLiteral("Send All Outputs was cancelled after 30 of 310 commands: zone 1 went out, "
                                         "with no answer, zone 2 in part, the rest not.");
    QCOMPARE(script.Texts, QStringList{words});
    QCOMPARE(w.TransferOutcomeText(), words);
}

void TestMainWindowClaims::lostLineComesBack_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("pullAfter"); // exchanges of the transfer
    QTest::addColumn<QString>("message");

    QTest::newRow("Send All Outputs") << "SendAllOutputButton" << 60 << "The line to the QVR-1 was lost at command ";
    QTest::newRow("Read QVR1") << "ReadQvr1Button" << 60 << "Reading stopped at ";
}

void TestMainWindowClaims::lostLineComesBack()
{
    QFETCH(QString, button);
    QFETCH(int, pullAfter);
    QFETCH(QString, message);

    // COM1 stands for a device node of the test's own, which goes with the
    // cable and comes back with it.
#ifdef Q_OS_WIN
    QSKIP("COM1 is the system's own port on Windows, not a device node");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    QVERIFY(QFile(device).open(QIODevice::WriteOnly));
    SetPortDevice(1, device);

    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(ReadThroughTheWindow(w));
    QCOMPARE(StateText(w), Holds);
    w.ClearModified();

    ModalScript script;
    script.Answer(QMessageBox::Ok);
    line.Cable->PullAfter = ReadBack::CurrentDeviceCommands + pullAfter;
    Find<QPushButton>(w, qPrintable(button))->click();
    QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 20000);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY2(script.Texts.first().startsWith(message), qPrintable(script.Texts.first()));
    QVERIFY2(script.Texts.first().contains(QStringLiteral("lost")), qPrintable(script.Texts.first()));
    QTRY_COMPARE(StateText(w), QStringLiteral("the line was lost: what the QVR-1 holds is not known"));
    const QString port = QStringLiteral("COM1 (%1)").arg(device);
    QCOMPARE(ConnectionText(w), port + QStringLiteral(": the line was lost; waiting for it to come back"));
    QVERIFY(w.Watcher().IsWatching());

    // Plugged in again, but the device is not there yet: nothing opens.
    QVERIFY(QFile::remove(device));
    QTRY_VERIFY(!w.Watcher().IsTrying());
    line.Cable->PutBack();
    w.Watcher().LookNow();
    QVERIFY(!w.Watcher().IsTrying());
    QVERIFY(w.Watcher().IsWatching());

    // The device is back: the window opens it by itself.
    QVERIFY(QFile(device).open(QIODevice::WriteOnly));
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionText(w), port + QStringLiteral(" is back; what the QVR-1 holds is not known"),
                              5000);
    QVERIFY(!w.Watcher().IsWatching());
    QCOMPARE(StateText(w), QStringLiteral("the line was lost: what the QVR-1 holds is not known"));

    // And the line is the mixer's again.
    Find<QPushButton>(w, "SendSystemButton")->click();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("System settings sent: 19 commands, all answered."));
    QVERIFY2(ConnectionText(w).startsWith(port + QStringLiteral(": QVR-1, answered ")), qPrintable(ConnectionText(w)));
}

void TestMainWindowClaims::portPickedAfterALostLine()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxCatcher boxes;
    line.Cable->PullAfter = 3;
    Find<QPushButton>(w, "SendSystemButton")->click();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QTRY_COMPARE(boxes.Texts.size(), 1);
    QVERIFY2(boxes.Texts.first().startsWith(QStringLiteral("The line to the QVR-1 was lost at command ")),
             qPrintable(boxes.Texts.first()));

    // The user picks the port again once the cable is back: the line is
    // whole, and the next question goes out.
    line.Cable->PutBack();
    w.findChild<QAction *>(QStringLiteral("Com1MenuItem"))->trigger();
    QTRY_VERIFY(!w.Watcher().IsWatching());
    const QString device = PortDevice(1);
    QTRY_COMPARE(ConnectionText(w),
                 device == QStringLiteral("COM1") ? device : QStringLiteral("COM1 (%1)").arg(device));
    Find<QPushButton>(w, "VersionButton")->click();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(w.TransferOutcomeText(), QStringLiteral("QVR-1 version 1.05"));
    QCOMPARE(boxes.Texts.size(), 1);
}

void TestMainWindowClaims::busyDeviceServerSaysSo_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("boxes"); // the last tells of the loss
    QTest::addColumn<QString>("message");

    QTest::newRow("Send System") << "SendSystemButton" << 1 << "The line to the QVR-1 was lost at command 1 of 19 ";
    // After the described warning that the version did not come.
    QTest::newRow("Read QVR1") << "ReadQvr1Button" << 2 << "Reading stopped at \"SY,VQ\": ";
    QTest::newRow("Get Version") << "VersionButton" << 1 << "";
}

// A device server that another client holds tells each new connection so
// and closes it: the window says why the line went in the server's words,
// in the box and in the status bar, as qvr1ctl does. A Telnet port hears
// them while it opens, and says them where the open failed.
void TestMainWindowClaims::busyDeviceServerSaysSo()
{
    QFETCH(QString, button);
    QFETCH(int, boxes);
    QFETCH(QString, message);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    connect(&server, &QTcpServer::newConnection, &server, [&server, &connections] {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            ++connections;
            client->write("Port already in use\r\n");
            client->disconnectFromHost();
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    const QString said = QStringLiteral("the device server at %1 said: Port already in use").arg(address);
    SetPortDevice(1, address);

    VirtualClock clock;
    TLogoAppForm w(std::make_unique<LineWorker>(std::make_unique<LineDevicePort>(), &clock));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(connections >= 1);
    QTRY_COMPARE(ConnectionText(w), QStringLiteral("COM1 (%1)").arg(address));

    MessageBoxCatcher shown;
    Find<QPushButton>(w, qPrintable(button))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.Transfer().IsRunning(), 10000);
    QTRY_VERIFY2(shown.Texts.size() == boxes, qPrintable(shown.Texts.join(QStringLiteral(" | "))));
    const QString loss = shown.Texts.last();
    QVERIFY2(loss.startsWith(message), qPrintable(loss));
    QVERIFY2(loss.endsWith(QLatin1Char('\n') + said), qPrintable(loss));
    QCOMPARE(loss.count(said), 1);
    QCOMPARE(ConnectionText(w),
             QStringLiteral("COM1 (%1): the line was lost (%2); waiting for it to come back").arg(address, said));
    QCOMPARE(StateText(w), QStringLiteral("the line was lost: what the QVR-1 holds is not known"));

    // Through Telnet the words come as the port opens: its open fails with them.
    const QString telnet = QStringLiteral("telnet://127.0.0.1:%1").arg(server.serverPort());
    SetPortDevice(1, telnet);
    w.findChild<QAction *>(QStringLiteral("Com1MenuItem"))->trigger();
    QTRY_COMPARE(shown.Texts.size(), boxes + 1);
    QCOMPARE(shown.Texts.last(), QStringLiteral("Cannot connect on COM1"));
    const QString telnetSaid = QStringLiteral("the device server at %1 said: Port already in use").arg(telnet);
    QTRY_COMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Cannot connect on COM1 (%1): %2").arg(telnet, telnetSaid));
    QVERIFY2(ConnectionText(w).contains(telnetSaid), qPrintable(ConnectionText(w)));
}

QVR_TEST_MAIN(TestMainWindowClaims)
#include "tst_mainwindow_claims.moc"
