// Port > Find QVR-1... in real time on two pseudo-terminals: qvr1sim behind
// one, nothing behind the other. The port the window holds is asked
// through its own channel, the others on lines of their own, and the one
// that answered can be put on the checked port.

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

#include "LogDialog.h"
#include "PtyPair.h"
#include "SimulatorProcess.h"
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
    QString FoundDetails;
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
            FoundDetails = box->detailedText();
            FoundButtons.clear();
            QAbstractButton *press = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                // Show Details... is the box's own.
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    continue;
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
    {
        QSettings store(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
        store.clear();
        const QStringList devices{mixer, silent.SlavePath(), QStringLiteral("/nonexistent/qvr-tty3"),
                                  QStringLiteral("/nonexistent/qvr-tty4")};
        for (int n = 1; n <= 4; ++n)
            store.setValue(QStringLiteral("Devices/COM%1").arg(n), devices.at(n - 1));
    }

    // The real line on the real clock; only the system's own list of ports
    // is the test's, so no serial device of this machine is asked.
    TLogoAppForm w;
    w.SetSystemPorts([&silent] {
        return QList<PortProbe::SystemPort>{{silent.SlavePath(), QStringLiteral("Silent adapter")},
                                            {QStringLiteral("/nonexistent/ttyUSB9"), QStringLiteral("Gone")}};
    });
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
    QCOMPARE(boxes.FoundDetails.split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("Ports asked:"), QStringLiteral("COM1 (%1): QVR-1 V1.05").arg(mixer),
                          QStringLiteral("COM2 (%1): no answer").arg(silent.SlavePath()),
                          QStringLiteral("COM3 (/nonexistent/qvr-tty3)") + unopened,
                          QStringLiteral("COM4 (/nonexistent/qvr-tty4)") + unopened,
                          QStringLiteral("/nonexistent/ttyUSB9") + unopened}));
    QCOMPARE(w.Log().Edit()->toPlainText().count(QStringLiteral("<SY,VQ/>")), 1);
    QVERIFY2(label->text().startsWith(QStringLiteral("COM1 (%1): QVR-1 V1.05, answered ").arg(mixer)),
             qPrintable(label->text()));
    // The silent line got the query once, whole.
    QCOMPARE(silent.Receive(8, 1000), QByteArray("<SY,VQ/>"));

    // On COM3, which does not open, the mixer is found on a line of the
    // probe's own and put on COM3.
    w.findChild<QAction *>(QStringLiteral("Com3MenuItem"))->trigger();
    QTRY_COMPARE(boxes.Others, QStringList{QStringLiteral("Cannot connect on COM3")});
    boxes.Press = QStringLiteral("Use on COM3");
    find->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Found, 2, 10000);
    QCOMPARE(boxes.FoundText, QStringLiteral("The QVR-1 answered on:\n\nCOM1 (%1): QVR-1 V1.05").arg(mixer));
    QCOMPARE(boxes.FoundButtons.size(), 2);
    QTRY_COMPARE(label->text(), QStringLiteral("COM3 (%1)").arg(mixer));
    QCOMPARE(w.CheckedPort(), 3);
    QCOMPARE(QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"))
                 .value(QStringLiteral("Devices/COM3"))
                 .toString(),
             mixer);

    // The line is the mixer's now.
    w.findChild<QPushButton *>(QStringLiteral("VersionButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("COM3 (%1): QVR-1 V1.05, answered").arg(mixer)),
                             5000);
    QCOMPARE(boxes.Others.size(), 1);
}

QTEST_MAIN(TestFindQvr1)
#include "tst_findqvr1.moc"
