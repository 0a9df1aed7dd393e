#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "PortDevicesDialog.h"

// Port > Port Devices... with serial device servers: an address stands
// beside device paths and comes back exactly as it was given or typed.
class TestPortDevices : public QObject
{
    Q_OBJECT

private slots:
    void networkAddressesAreKept();
};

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

QTEST_MAIN(TestPortDevices)
#include "tst_portdevices.moc"
