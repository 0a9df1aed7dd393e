/*
 * Checks when a failed port open earns the advice about the dialout group, and how the failure is
 * worded for the user. Two table-driven tests give fixed reasons to PortAccessHint and
 * PortFailureText. The last test takes the reason from a real refusal by SerialCom, so the fixed
 * wordings are tied to what the system says.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>

#include "PortAccessHint.h"
#include "PortLock.h"
#include "PtyPair.h"
#include "SerialCom.h"

// The dialout hint for a port the system would not open.
class TestPortAccessHint : public QObject
{
    Q_OBJECT

private slots:
    void hintFollowsTheReason_data();
    void hintFollowsTheReason();
    void failureText_data();
    void failureText();
    void refusedDeviceGetsTheHint();
};

void TestPortAccessHint::hintFollowsTheReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("outsideDialout");
    QTest::addColumn<bool>("hinted");

    QTest::newRow("device refused") << QStringLiteral("Permission denied") << true << true;
    QTest::newRow("lock file refused") << QStringLiteral("Permission error while locking the device") << true << true;
    QTest::newRow("other letter case") << QStringLiteral("permission denied") << true << true;
    // Root, or a member of the group already: joining it cures nothing.
    QTest::newRow("refused, but in the group") << QStringLiteral("Permission denied") << false << false;
    // From here on outsideDialout stays true, so the reason alone must hold the hint back.
    QTest::newRow("held by another program") << QStringLiteral("Device or resource busy") << true << false;
    QTest::newRow("held, as SerialCom tells it")
        << QStringLiteral("in use by another program (process 42)") << true << false;
    QTest::newRow("no such device") << QStringLiteral("No such file or directory") << true << false;
    QTest::newRow("held on Windows") << QStringLiteral("Access is denied.") << true << false;
    QTest::newRow("no device assigned") << QStringLiteral("no device is assigned to it") << true << false;
    QTest::newRow("no reason") << QString() << true << false;
}

void TestPortAccessHint::hintFollowsTheReason()
{
    QFETCH(QString, reason);
    QFETCH(bool, outsideDialout);
    QFETCH(bool, hinted);

    // Membership is passed in, so the result does not depend on the account that runs the tests.
    const QString hint = PortAccessHint(reason, outsideDialout);
    if (hinted)
        QCOMPARE(hint, QStringLiteral("the user may need to be in the dialout group "
                                      "(sudo adduser $USER dialout, then log in again)"));
    else
        QVERIFY2(hint.isEmpty(), qPrintable(hint));
    // Called without the second argument, the function has to find out about the user itself. Only
    // root's answer is known beforehand, so only that one is checked, and it must be empty even
    // for the refused rows.
    if (::geteuid() == 0)
        QVERIFY2(PortAccessHint(reason).isEmpty(), "root needs no group");
}

void TestPortAccessHint::failureText_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");

    // The reasons come from InUseReason rather than from typed text. PortFailureText lets such a
    // reason carry on the sentence after the port's name, while other reasons follow "cannot
    // open:".
    QTest::newRow("held, process known") << InUseReason(1234)
                                         << "COM1 (/dev/ttyUSB0) is in use by another program (process 1234)";
    QTest::newRow("held") << InUseReason(std::nullopt) << "COM1 (/dev/ttyUSB0) is in use by another program";
    QTest::newRow("gone") << QStringLiteral("No such file or directory")
                          << "COM1 (/dev/ttyUSB0): cannot open: No such file or directory";
    QTest::newRow("no reason") << QString() << "COM1 (/dev/ttyUSB0): cannot open";
}

void TestPortAccessHint::failureText()
{
    QFETCH(QString, reason);
    QFETCH(QString, text);
    QCOMPARE(PortFailureText(QStringLiteral("COM1 (/dev/ttyUSB0)"), reason), text);
}

// The words the system really gives for a device the user may not open. The
// superuser opens anything, so as root the open is tried as "nobody".
void TestPortAccessHint::refusedDeviceGetsTheHint()
{
    PtyPair pty;
    QVERIFY(pty.IsValid());
    const QByteArray slave = QFile::encodeName(pty.SlavePath());
    const bool root = ::geteuid() == 0;
    // An ordinary user owns the slave, so even the owner's bits must go: mode 0. When root owns
    // it, 0600 is enough to shut out "nobody".
    QCOMPARE(::chmod(slave.constData(), root ? 0600 : 0), 0);

    constexpr uid_t nobody = 65534;
    // Only the effective user changes, which is the one the open is judged by. The real user stays
    // root, so seteuid(0) can bring the rights back.
    if (root)
        QCOMPARE(::seteuid(nobody), 0);
    SerialCom port;
    const bool opened = port.OpenDevice(pty.SlavePath());
    const QString reason = port.OpenError();
    if (root)
        QCOMPARE(::seteuid(0), 0);

    // The results are checked only now because a failing QVERIFY returns at once; before the
    // switch back it would leave the rest of the run as "nobody".
    QVERIFY(!opened);
    QVERIFY2(!PortAccessHint(reason, true).isEmpty(), qPrintable(reason));
    QVERIFY2(!IsInUseReason(reason), qPrintable(reason));
}

QVR_TEST_GUILESS_MAIN(TestPortAccessHint)
#include "tst_portaccesshint.moc"
