#include <sys/stat.h>
#include <unistd.h>

#include <QTest>

#include "PortAccessHint.h"
#include "PtyPair.h"
#include "SerialCom.h"

// The dialout hint for a port the system would not open.
class TestPortAccessHint : public QObject
{
    Q_OBJECT

private slots:
    void hintFollowsTheReason_data();
    void hintFollowsTheReason();
    void refusedDeviceGetsTheHint();
};

void TestPortAccessHint::hintFollowsTheReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("hinted");

    QTest::newRow("device refused") << QStringLiteral("Permission denied") << true;
    QTest::newRow("lock file refused") << QStringLiteral("Permission error while locking the device") << true;
    QTest::newRow("other letter case") << QStringLiteral("permission denied") << true;
    QTest::newRow("held by another program") << QStringLiteral("Device or resource busy") << false;
    QTest::newRow("no such device") << QStringLiteral("No such file or directory") << false;
    QTest::newRow("held on Windows") << QStringLiteral("Access is denied.") << false;
    QTest::newRow("no device assigned") << QStringLiteral("no device is assigned to it") << false;
    QTest::newRow("no reason") << QString() << false;
}

void TestPortAccessHint::hintFollowsTheReason()
{
    QFETCH(QString, reason);
    QFETCH(bool, hinted);

    const QString hint = PortAccessHint(reason);
    if (hinted)
        QCOMPARE(hint, QStringLiteral("the user may need to be in the dialout group "
                                      "(sudo adduser $USER dialout, then log in again)"));
    else
        QVERIFY2(hint.isEmpty(), qPrintable(hint));
}

// The words the system really gives for a device the user may not open. The
// superuser opens anything, so as root the open is tried as "nobody".
void TestPortAccessHint::refusedDeviceGetsTheHint()
{
    PtyPair pty;
    QVERIFY(pty.IsValid());
    const QByteArray slave = QFile::encodeName(pty.SlavePath());
    const bool root = ::geteuid() == 0;
    QCOMPARE(::chmod(slave.constData(), root ? 0600 : 0), 0);

    constexpr uid_t nobody = 65534;
    if (root)
        QCOMPARE(::seteuid(nobody), 0);
    SerialCom port;
    const bool opened = port.OpenDevice(pty.SlavePath());
    const QString reason = port.OpenError();
    if (root)
        QCOMPARE(::seteuid(0), 0);

    QVERIFY(!opened);
    QVERIFY2(!PortAccessHint(reason).isEmpty(), qPrintable(reason));
}

QTEST_GUILESS_MAIN(TestPortAccessHint)
#include "tst_portaccesshint.moc"
