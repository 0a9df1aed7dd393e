// Port > Find QVR-1... in real time on two pseudo-terminals: qvr1sim behind
// one, nothing behind the other. The port the window holds is asked
// through its own channel, the others on lines of their own; a device found
// that no COMn stands for goes to the checked port, one that COMn stands
// for is used through COMn.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"

namespace {

// Answers the message boxes as they come: Find QVR-1's own with the button
// of that caption, every other with OK; keeps what each said.
class Boxes : public QObject
{
public:
    Boxes()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &Boxes::Poll);
        m_timer.start();
    }

    QString Press = QStringLiteral("Close");
    QStringList Others;
    QString FoundText;
    QString FoundOthers;
    QStringList FoundButtons;
    int Found = 0;

private:
    void Poll()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (!box || !box->isVisible() || box == m_last)
                continue;
            m_last = box;
            if (box->objectName() != QStringLiteral("FindQvr1Box")) {
                Others << box->text();
                box->accept();
                continue;
            }
            ++Found;
            FoundText = box->text();
            FoundOthers = box->informativeText();
            FoundButtons.clear();
            QAbstractButton *press = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                FoundButtons << button->text();
                if (button->text() == Press)
                    press = button;
            }
            if (press)
                press->click();
            else
                box->reject();
        }
    }

    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

} // namespace

class TestFindQvr1 : public QObject
{
    Q_OBJECT

private slots:
    void findsTheMixerAndUsesIt();
};

void TestFindQvr1::findsTheMixerAndUsesIt()
{
    SimulatorProcess sim;
    QVERIFY(sim.IsReady());
    PtyPair silent;
    QVERIFY(silent.IsValid());
    const QString mixer = sim.Device();
    auto assign = [](int port, const QString &device) {
        QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"))
            .setValue(QStringLiteral("Devices/COM%1").arg(port), device);
    };
    assign(1, mixer);
    assign(2, silent.SlavePath());
    assign(3, QStringLiteral("/nonexistent/qvr-find-tty3"));
    assign(4, QStringLiteral("/nonexistent/qvr-find-tty4"));

    // The real line on the real clock; only the system's own list of ports
    // is the test's, so no serial device of this machine is asked.
    QList<PortProbe::SystemPort> system{
        {silent.SlavePath(), QStringLiteral("Silent adapter"), QStringLiteral("FTDI"), QStringLiteral("A50285BI")},
        {QStringLiteral("/nonexistent/ttyUSB9"), QStringLiteral("Gone")}};
    TLogoAppForm w;
    w.SetSystemPorts([&system] { return system; });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *label = w.findChild<QLabel *>(QStringLiteral("ConnectionStatusLabel"));
    QVERIFY(label);
    QTRY_COMPARE(label->text(), QStringLiteral("COM1 (%1)").arg(mixer));
    auto *find = w.findChild<QAction *>(QStringLiteral("FindQvr1MenuItem"));
    QVERIFY(find);

    // COM1 is open on the mixer: it is asked through the window's own port
    // (a second open of it would fail), and there is nothing to switch to.
    Boxes boxes;
    find->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Found, 1, 10000);
    QCOMPARE(boxes.FoundText,
             QStringLiteral("The QVR-1 answered on:\n\nCOM1 (%1): QVR-1 V1.05, the port in use").arg(mixer));
    QCOMPARE(boxes.FoundButtons, QStringList{QStringLiteral("Close")});
    const QString unopened = QStringLiteral(": cannot open: No such file or directory");
    QCOMPARE(boxes.FoundOthers.split(QLatin1Char('\n')),
             (QStringList{
                 QStringLiteral("Also asked:"),
                 QStringLiteral("COM2 (%1) \u2014 Silent adapter, FTDI, A50285BI: no answer").arg(silent.SlavePath()),
                 QStringLiteral("COM3 (/nonexistent/qvr-find-tty3)") + unopened,
                 QStringLiteral("COM4 (/nonexistent/qvr-find-tty4)") + unopened,
                 QStringLiteral("/nonexistent/ttyUSB9 \u2014 Gone") + unopened}));
    QCOMPARE(w.Log().Edit()->toPlainText().count(QStringLiteral("<SY,VQ/>")), 1);
    QVERIFY2(label->text().startsWith(QStringLiteral("COM1 (%1): QVR-1 V1.05, answered ").arg(mixer)),
             qPrintable(label->text()));
    // The silent line got the query once, whole.
    QCOMPARE(silent.Receive(8, 1000), QByteArray("<SY,VQ/>"));

    // Now no COMn stands for the mixer's device, which the system lists,
    // and COM3 does not open: the device found is put on COM3.
    assign(1, QStringLiteral("/nonexistent/qvr-find-tty1"));
    system << PortProbe::SystemPort{mixer, QStringLiteral("USB serial adapter")};
    w.findChild<QAction *>(QStringLiteral("Com3MenuItem"))->trigger();
    QTRY_COMPARE(boxes.Others, QStringList{QStringLiteral("Cannot connect on COM3")});
    boxes.Press = QStringLiteral("Use on COM3");
    find->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Found, 2, 10000);
    QCOMPARE(boxes.FoundText,
             QStringLiteral("The QVR-1 answered on:\n\n%1 \u2014 USB serial adapter: QVR-1 V1.05").arg(mixer));
    QCOMPARE(boxes.FoundButtons, (QStringList{QStringLiteral("Use on COM3"), QStringLiteral("Close")}));
    QTRY_COMPARE(label->text(), QStringLiteral("COM3 (%1)").arg(mixer));
    QCOMPARE(w.CheckedPort(), 3);
    QCOMPARE(QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"))
                 .value(QStringLiteral("Devices/COM3"))
                 .toString(),
             mixer);

    // From COM2, the mixer is found as COM3's device and used through COM3.
    w.findChild<QAction *>(QStringLiteral("Com2MenuItem"))->trigger();
    QTRY_COMPARE(label->text(), QStringLiteral("COM2 (%1)").arg(silent.SlavePath()));
    boxes.Press = QStringLiteral("Use COM3");
    find->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Found, 3, 10000);
    QCOMPARE(boxes.FoundText,
             QStringLiteral("The QVR-1 answered on:\n\nCOM3 (%1) \u2014 USB serial adapter: QVR-1 V1.05").arg(mixer));
    QTRY_COMPARE(label->text(), QStringLiteral("COM3 (%1)").arg(mixer));
    QCOMPARE(w.CheckedPort(), 3);

    // The line is the mixer's.
    w.findChild<QPushButton *>(QStringLiteral("VersionButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("COM3 (%1): QVR-1 V1.05, answered").arg(mixer)),
                             5000);
    QCOMPARE(boxes.Others.size(), 1);
}

QVR_TEST_MAIN(TestFindQvr1)
#include "tst_findqvr1.moc"
