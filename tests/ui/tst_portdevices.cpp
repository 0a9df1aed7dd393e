#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "PortDevicesDialog.h"
#include "PtyPair.h"

// Port > Port Devices...: the system's ports to pick from, each with what
// the system knows of its adapter, and serial device servers, whose address
// stands beside device paths and comes back exactly as it was given or typed.
class TestPortDevices : public QObject
{
    Q_OBJECT

private slots:
    void listedPortsShowTheirAdapter();
    void networkAddressesAreKept();
};

void TestPortDevices::listedPortsShowTheirAdapter()
{
    PtyPair pty;
    QVERIFY(pty.IsValid());
    const QString ptyName = pty.SlavePath().mid(QStringLiteral("/dev/").size());
    const QList<PortList::SystemPort> system{
        {pty.SlavePath(), QString(), QString(), QString(), ptyName},
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
         QStringLiteral("A50285BI"), QStringLiteral("ttyUSB0")},
        {QStringLiteral("/dev/ttyACM0"), QString(), QStringLiteral("Arduino (www.arduino.cc)"), QString(),
         QStringLiteral("ttyACM0")},
    };
    int listed = 0;
    PortDevicesDialog dialog(nullptr, [&system, &listed] {
        ++listed;
        return system;
    });
    // Listed once for the four ports.
    QCOMPARE(listed, 1);
    const QStringList items{
        // Nothing known of a pseudo-terminal's adapter: its line as it always was.
        pty.SlavePath() + QStringLiteral("  (") + ptyName + QLatin1Char(')'),
        QStringLiteral("/dev/ttyUSB0  (FT232R USB UART, FTDI, A50285BI)"),
        QStringLiteral("/dev/ttyACM0  (Arduino (www.arduino.cc))"),
    };
    for (const QString &name : {QStringLiteral("Com1DeviceComboBox"), QStringLiteral("Com4DeviceComboBox")}) {
        auto *combo = dialog.findChild<QComboBox *>(name);
        QVERIFY(combo);
        QStringList got;
        for (int i = 0; i < combo->count(); ++i)
            got << combo->itemText(i);
        QCOMPARE(got, items);
    }

    // A listed device shows as its line and is taken as its path alone.
    const QStringList given{QStringLiteral("/dev/ttyUSB0"), pty.SlavePath(), QStringLiteral("/dev/ttyS3"), QString()};
    dialog.SetDevices(given);
    auto *com1 = dialog.findChild<QComboBox *>(QStringLiteral("Com1DeviceComboBox"));
    QCOMPARE(com1->currentText(), items.at(1));
    QCOMPARE(dialog.Devices(), given);
    com1->setCurrentIndex(2);
    QCOMPARE(dialog.Devices().value(0), QStringLiteral("/dev/ttyACM0"));
}

void TestPortDevices::networkAddressesAreKept()
{
    PortDevicesDialog dialog;
    const QStringList given = {QStringLiteral("tcp://10.1.2.3:4001"), QStringLiteral("/dev/ttyUSB0"),
                               QStringLiteral("tcp://[fe80::2a0:c9ff:fe01:2]:950"), QString()};
    dialog.SetDevices(given);
    QCOMPARE(dialog.Devices(), given);

    // Typed into COM4 and taken with Enter, as an installer would.
    auto *com4 = dialog.findChild<QComboBox *>(QStringLiteral("Com4DeviceComboBox"));
    QVERIFY(com4 && com4->lineEdit());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    com4->lineEdit()->setFocus();
    QTest::keyClicks(com4->lineEdit(), QStringLiteral("tcp://rack-2.hotel.example:4002"));
    QTest::keyClick(com4->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Devices().value(3), QStringLiteral("tcp://rack-2.hotel.example:4002"));
    QCOMPARE(dialog.Devices().mid(0, 3), given.mid(0, 3));
}

QVR_TEST_MAIN(TestPortDevices)
#include "tst_portdevices.moc"
