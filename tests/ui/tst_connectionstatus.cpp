// The connection part of the status bar: its words for each thing that
// can happen to the port and the mixer, and the window keeping it up to
// date on the simulated mixer and on ports that do not open.

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTime>

#include "CommandChannel.h"
#include "ConnectionStatus.h"
#include "MessageBoxCatcher.h"
#include "PortAccessHint.h"
#include "PtyPair.h"
#include "SimulatedLine.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"

namespace {

// Each call makes a new object on the same store, so a test can read back what the window wrote,
// as fastLineFollowsItsPort does for FastLine/COM1. QSettings cannot be copied, so the object has
// to be built directly in the return statement.
QSettings Store()
{
    return QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
}

// Position in the list decides the port: devices.at(0) becomes Devices/COM1, devices.at(1)
// Devices/COM2 and so on. Call it before the window is made, because the window opens COM1 at its
// start.
void AssignDevices(const QStringList &devices)
{
    QSettings store = Store();
    // Everything goes, not only the devices: a FastLine/COM1 left by an earlier test would make
    // the next window start on a fast line.
    store.clear();
    for (int n = 1; n <= devices.size(); ++n)
        store.setValue(QStringLiteral("Devices/COM%1").arg(n), devices.at(n - 1));
    store.sync();
}

// A refusal is a reply as well, so both counts go into the one field: Ended(3, 0, 3) gives {3, 3},
// while Ended(25, 0, 0) gives {25, 0}, a silent mixer.
TransferHeard Ended(int sent, int answered, int refused)
{
    return TransferHeard{sent, answered + refused};
}

// The minutes a step may have ended in: the label's time is the local
// time at the end, which may be a minute on from the start.
class Minutes
{
public:
    // Takes the first minute now, so make the object before the click whose time it is to check.
    Minutes()
        : m_first(Now())
    {
    }
    // `text` with %1 filled in by either minute.
    bool Matches(const QString &label, const QString &text) const
    {
        // The second minute is read at the moment of the check. Made at 14:03 and checked at
        // 14:04, it accepts both; a step that runs over two changes of minute could end in one
        // that is not tried.
        return label == text.arg(m_first) || label == text.arg(Now());
    }

private:
    // Two digits each on a 24-hour clock, the form the label uses: five past nine is 09:05.
    static QString Now() { return QTime::currentTime().toString(QStringLiteral("HH:mm")); }
    QString m_first;
};

} // namespace

// QTest::addColumn and QFETCH find a column's type through Qt's meta-type system, so TransferHeard
// is declared to it before words_data uses it. The macro has to stand at global scope, outside the
// namespace above.
Q_DECLARE_METATYPE(TransferHeard)

class TestConnectionStatus : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with words() by the _data ending and runs words() once for each row added
    // here.
    void words_data();
    void words();
    void whatIsKnownLastsUntilThePortChanges();
    void windowOnTheSimulatedMixer();
    void windowOnPortsThatDoNotOpen();
    void fastLineFollowsItsPort();

private:
    // The label belongs to the window, so the pointer is good only while that window lives. qFatal
    // ends the whole run, which spares the callers a null check.
    static QLabel *Label(TLogoAppForm &w)
    {
        auto *label = w.findChild<QLabel *>(QStringLiteral("ConnectionStatusLabel"));
        if (!label)
            qFatal("no connection status label");
        return label;
    }
    static QAction *Item(TLogoAppForm &w, const char *name)
    {
        auto *a = w.findChild<QAction *>(QLatin1String(name));
        if (!a)
            qFatal("no menu item %s", name);
        return a;
    }
    // Sends a real press and release to the middle of the button, so a disabled button would
    // ignore it and the step after it would see no transfer.
    static void Click(TLogoAppForm &w, const char *button)
    {
        auto *b = w.findChild<QPushButton *>(QLatin1String(button));
        if (!b)
            qFatal("no button %s", button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

void TestConnectionStatus::words_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<TransferHeard>("transfer");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure");

    const QString usb = QStringLiteral("/dev/ttyUSB0");
    // Rows without a transfer still pass this to TransferEnded in words(), so they also check that
    // an empty transfer adds nothing to the label.
    const TransferHeard none;
    QTest::newRow("port opened") << 1 << true << usb << QString() << none << QString()
                                 << QStringLiteral("COM1 (/dev/ttyUSB0)") << QString();
    // Here port 3 has the device COM3, and the name is not repeated in brackets as "COM3 (COM3)".
    QTest::newRow("COMn is the device itself")
        << 3 << true << QStringLiteral("COM3") << QString() << none << QString() << QStringLiteral("COM3") << QString();
    // The two expected texts differ in form: the label says "cannot open:" after the port, and
    // OpenFailure() starts with "Cannot connect on".
    QTest::newRow("failed with reason") << 2 << false << QStringLiteral("/dev/ttyS1")
                                        << QStringLiteral("No such file or directory") << none << QString()
                                        << QStringLiteral("COM2 (/dev/ttyS1): cannot open: No such file or directory")
                                        << QStringLiteral(
                                               "Cannot connect on COM2 (/dev/ttyS1): No such file or directory");
    // Only a user outside the dialout group is told to join it.
    const QString hint = UserOutsideDialout() ? QStringLiteral("; the user may need to be in the dialout group "
                                                               "(sudo adduser $USER dialout, then log in again)")
                                              : QString();
    // The hint is worked out for the account running the tests and added to both expected texts,
    // so the row holds for members of the group and for others.
    QTest::newRow("permission hint") << 2 << false << QStringLiteral("/dev/ttyS1")
                                     << QStringLiteral("Permission denied") << none << QString()
                                     << QStringLiteral("COM2 (/dev/ttyS1): cannot open: Permission denied") + hint
                                     << QStringLiteral("Cannot connect on COM2 (/dev/ttyS1): Permission denied") + hint;
    // This reason reads on from the port as a sentence, "is in use by", in place of "cannot
    // open:". The failure text keeps its usual form.
    QTest::newRow("held by another program")
        << 1 << false << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("in use by another program (process 4242)")
        << none << QString() << QStringLiteral("COM1 (/dev/ttyUSB0) is in use by another program (process 4242)")
        << QStringLiteral("Cannot connect on COM1 (/dev/ttyUSB0): in use by another program (process 4242)");
    QTest::newRow("network address") << 2 << false << QStringLiteral("tcp://10.1.2.3:4001")
                                     << QStringLiteral("connection refused") << none << QString()
                                     << QStringLiteral("COM2 (tcp://10.1.2.3:4001): cannot open: connection refused")
                                     << QStringLiteral(
                                            "Cannot connect on COM2 (tcp://10.1.2.3:4001): connection refused");
    // All 25 commands went unanswered, yet the label must not say "no answer": the failed opening
    // is the cause and stays on show.
    QTest::newRow("a transfer on a port that did not open")
        << 4 << false << QStringLiteral("/dev/ttyS3") << QStringLiteral("No such file or directory") << Ended(25, 0, 0)
        << QString() << QStringLiteral("COM4 (/dev/ttyS3): cannot open: No such file or directory")
        << QStringLiteral("Cannot connect on COM4 (/dev/ttyS3): No such file or directory");
    // 24 answers out of 25 still count as answered; one lost reply does not make the mixer silent.
    QTest::newRow("answered transfer") << 1 << true << usb << QString() << Ended(25, 24, 0) << QString()
                                       << QStringLiteral("COM1 (/dev/ttyUSB0): QVR-1, answered 14:03") << QString();
    QTest::newRow("refused is answered too")
        << 1 << true << usb << QString() << Ended(3, 0, 3) << QString()
        << QStringLiteral("COM1 (/dev/ttyUSB0): QVR-1, answered 14:03") << QString();
    QTest::newRow("unanswered transfer") << 1 << true << usb << QString() << Ended(25, 0, 0) << QString()
                                         << QStringLiteral("COM1 (/dev/ttyUSB0): no answer at 14:03") << QString();
    // No answers to no commands is not silence. A test for zero answers alone would wrongly give
    // "no answer at 14:03" here.
    QTest::newRow("a transfer that sent nothing") << 1 << true << usb << QString() << Ended(0, 0, 0) << QString()
                                                  << QStringLiteral("COM1 (/dev/ttyUSB0)") << QString();
    QTest::newRow("after Get Version") << 1 << true << usb << QString() << Ended(1, 1, 0) << QStringLiteral("1.05")
                                       << QStringLiteral("COM1 (/dev/ttyUSB0): QVR-1 V1.05, answered 14:03")
                                       << QString();
}

// Plays one row through a fresh status in a fixed order: port, then version if the row has one,
// then the end of the transfer.
void TestConnectionStatus::words()
{
    QFETCH(int, port);
    QFETCH(bool, opened);
    QFETCH(QString, device);
    QFETCH(QString, reason);
    QFETCH(TransferHeard, transfer);
    QFETCH(QString, version);
    QFETCH(QString, text);
    QFETCH(QString, failure);

    ConnectionStatus status;
    QCOMPARE(status.Text(), QString());
    status.PortOpened(PortOpening{port, opened, device, reason});
    // The 59 seconds show that the time is cut to the minute and not rounded: the rows expect
    // 14:03, not 14:04.
    const QTime at(14, 3, 59);
    if (!version.isEmpty())
        status.VersionReported(version, at);
    status.TransferEnded(transfer, at);
    QCOMPARE(status.Text(), text);
    QCOMPARE(status.OpenFailure(), failure);
}

void TestConnectionStatus::whatIsKnownLastsUntilThePortChanges()
{
    ConnectionStatus status;
    status.PortOpened(PortOpening{1, true, QStringLiteral("/dev/ttyUSB0"), QString()});
    status.VersionReported(QStringLiteral("1.04"), QTime(9, 5));
    status.TransferEnded(Ended(1, 1, 0), QTime(9, 5));
    // Silence takes the version out of the text but does not forget it: the answer at 23:59 brings
    // V1.04 back without a new version report.
    status.TransferEnded(Ended(12, 0, 0), QTime(9, 7));
    QCOMPARE(status.Text(), QStringLiteral("COM1 (/dev/ttyUSB0): no answer at 09:07"));
    status.TransferEnded(Ended(12, 12, 0), QTime(23, 59));
    QCOMPARE(status.Text(), QStringLiteral("COM1 (/dev/ttyUSB0): QVR-1 V1.04, answered 23:59"));

    // Another port may have another mixer on it.
    status.PortOpened(PortOpening{2, true, QStringLiteral("/dev/ttyUSB1"), QString()});
    QCOMPARE(status.Text(), QStringLiteral("COM2 (/dev/ttyUSB1)"));
    // An answer on the new port names the QVR-1 without V1.04, which was learned on COM1.
    status.TransferEnded(Ended(2, 2, 0), QTime(0, 1));
    QCOMPARE(status.Text(), QStringLiteral("COM2 (/dev/ttyUSB1): QVR-1, answered 00:01"));
}

void TestConnectionStatus::windowOnTheSimulatedMixer()
{
    AssignDevices({QStringLiteral("/dev/qvr-sim1"), QStringLiteral("/dev/qvr-sim2")});
    // Declared before the window and so destroyed after it: the line is still there for as long as
    // the window can use it.
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxCatcher boxes;
    QLabel *label = Label(w);
    QVERIFY(w.statusBar()->isAncestorOf(label));
    // The opening may finish after the window shows, so this runs the event loop until the label
    // has its text or the wait runs out.
    QTRY_COMPARE(label->text(), QStringLiteral("COM1 (/dev/qvr-sim1)"));

    w.findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(1);
    Minutes send;
    Click(w, "SendOutputButton");
    // The check that follows looks at the label just once, so the label has to be up to date by
    // the time the transfer stops running.
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY2(send.Matches(label->text(), QStringLiteral("COM1 (/dev/qvr-sim1): QVR-1, answered %1")),
             qPrintable(label->text()));

    Minutes version;
    Click(w, "VersionButton");
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY2(version.Matches(label->text(), QStringLiteral("COM1 (/dev/qvr-sim1): QVR-1 V1.05, answered %1")),
             qPrintable(label->text()));
    QCOMPARE(label->toolTip(), label->text());

    // The mixer stops answering; the line is idle, so its options are ours.
    line.Mixer.Options().Silent = true;
    Minutes silent;
    Click(w, "SendOutputButton");
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QVERIFY2(silent.Matches(label->text(), QStringLiteral("COM1 (/dev/qvr-sim1): no answer at %1")),
             qPrintable(label->text()));

    // The silence itself is an error box of its own; no other box came.
    QTRY_COMPARE(boxes.Texts.size(), 1);
    QVERIFY2(boxes.Texts.first().startsWith(QStringLiteral("The QVR-1 did not answer any of the")),
             qPrintable(boxes.Texts.first()));

    // Picking a port sends nothing: the label says only what opened.
    const int frames = line.Mixer.FramesReceived();
    Item(w, "Com2MenuItem")->trigger();
    QTRY_COMPARE(label->text(), QStringLiteral("COM2 (/dev/qvr-sim2)"));
    QCOMPARE(line.Mixer.FramesReceived(), frames);
    QCOMPARE(boxes.Texts.size(), 1);
}

void TestConnectionStatus::windowOnPortsThatDoNotOpen()
{
    // A free port on the loopback address, where nothing listens any more.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The port number has to be read before close(), as a server that is not listening reports
    // port 0.
    const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    server.close();
    // A pseudo-terminal gives COM4 a device that really opens, which the last step needs.
    PtyPair pty;
    QVERIFY(pty.IsValid());
    // Names no other test uses: Qt locks a device by its name before it opens
    // it, and two tests locking the same name at once see a lock error.
    AssignDevices({QStringLiteral("/nonexistent/qvr-status-tty1"), QStringLiteral("/nonexistent/qvr-status-tty2"),
                   refused, pty.SlavePath()});

    TLogoAppForm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxCatcher boxes;
    QLabel *label = Label(w);
    // At start a port that does not open shows here, and nowhere else.
    QTRY_COMPARE(label->text(),
                 QStringLiteral("COM1 (/nonexistent/qvr-status-tty1): cannot open: No such file or directory"));
    QCOMPARE(boxes.Texts, QStringList{});
    QCOMPARE(w.statusBar()->currentMessage(), QString());

    // From the menu: the box keeps its words, the reason shows beside it.
    Item(w, "Com2MenuItem")->trigger();
    QTRY_COMPARE(boxes.Texts, QStringList{QStringLiteral("Cannot connect on COM2")});
    // No wait here: the reason has to be in the label already when the box is seen.
    QCOMPARE(label->text(),
             QStringLiteral("COM2 (/nonexistent/qvr-status-tty2): cannot open: No such file or directory"));
    QCOMPARE(w.statusBar()->currentMessage(),
             QStringLiteral("Cannot connect on COM2 (/nonexistent/qvr-status-tty2): No such file or directory"));

    Item(w, "Com3MenuItem")->trigger();
    QTRY_COMPARE(boxes.Texts.size(), 2);
    QCOMPARE(boxes.Texts.last(), QStringLiteral("Cannot connect on COM3"));
    QCOMPARE(label->text(), QStringLiteral("COM3 (%1): cannot open: connection refused").arg(refused));
    QCOMPARE(w.statusBar()->currentMessage(),
             QStringLiteral("Cannot connect on COM3 (%1): connection refused").arg(refused));

    // A port that opens takes the message of the one before away.
    Item(w, "Com4MenuItem")->trigger();
    QTRY_COMPARE(label->text(), QStringLiteral("COM4 (%1)").arg(pty.SlavePath()));
    QCOMPARE(w.statusBar()->currentMessage(), QString());
    QCOMPARE(boxes.Texts.size(), 2);
}

void TestConnectionStatus::fastLineFollowsItsPort()
{
    AssignDevices({QStringLiteral("/dev/qvr-sim1"), QStringLiteral("/dev/qvr-sim2")});
    SimulatedLine line;
    // Time on this line is the virtual clock's, so the waits below can be compared to the exact
    // millisecond.
    VirtualClock &clock = line.Clock;
    {
        TLogoAppForm w(line.TakeWorker());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLabel *label = Label(w);
        QAction *fast = Item(w, "FastLineMenuItem");
        QTRY_COMPARE(label->text(), QStringLiteral("COM1 (/dev/qvr-sim1)"));
        QVERIFY(fast->isCheckable());
        QVERIFY(!fast->isChecked());

        fast->trigger();
        QVERIFY(fast->isChecked());
        QCOMPARE(label->text(), QStringLiteral("COM1 (/dev/qvr-sim1), fast line"));
        QCOMPARE(Store().value(QStringLiteral("FastLine/COM1")).toBool(), true);

        // A Get Version on it: the wait before the read, and a read that
        // ends with the reply.
        const qint64 before = clock.NowMs();
        Click(w, "VersionButton");
        QTRY_VERIFY(!w.Transfer().IsRunning());
        QCOMPARE(clock.NowMs() - before, qint64(CommandChannel::ReplyWaitMs));
        QVERIFY2(label->text().startsWith(QStringLiteral("COM1 (/dev/qvr-sim1), fast line: QVR-1 V1.05")),
                 qPrintable(label->text()));

        // Another port has a choice of its own; COM1 keeps its.
        Item(w, "Com2MenuItem")->trigger();
        QTRY_COMPARE(label->text(), QStringLiteral("COM2 (/dev/qvr-sim2)"));
        QVERIFY(!fast->isChecked());
        const qint64 described = clock.NowMs();
        Click(w, "VersionButton");
        QTRY_VERIFY(!w.Transfer().IsRunning());
        // On the ordinary line the read runs to its full timeout even though the reply has come,
        // so ReadTimeoutMs is added to the wait that the fast line needed alone.
        QCOMPARE(clock.NowMs() - described, qint64(CommandChannel::ReplyWaitMs + LinePort::ReadTimeoutMs));
        Item(w, "Com1MenuItem")->trigger();
        QTRY_COMPARE(label->text(), QStringLiteral("COM1 (/dev/qvr-sim1), fast line"));
        QVERIFY(fast->isChecked());
    }
    // The next start opens COM1 as a fast line again.
    SimulatedLine again;
    // The first window is gone by now and the settings were not cleared, so the tick can only come
    // from the stored FastLine/COM1. Calling AssignDevices again here would erase it.
    TLogoAppForm w(again.TakeWorker());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(Label(w)->text(), QStringLiteral("COM1 (/dev/qvr-sim1), fast line"));
    QVERIFY(Item(w, "FastLineMenuItem")->isChecked());
}

QVR_TEST_MAIN(TestConnectionStatus)
#include "tst_connectionstatus.moc"
