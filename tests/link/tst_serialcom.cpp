/*
 * Runs SerialCom against a pseudo-terminal, so opening, locking, line settings and time limits are
 * those of the real system. Before each test init() makes a new pair and points COM1 at its slave;
 * the test then opens the port through SerialCom and plays the far end through m_pty. COM2 is
 * pointed at a device that does not exist, for the failing cases. OtherProgramOpens stands in for
 * a foreign program that wants the same port.
 */
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

#include "PortNames.h"
#include "PtyPair.h"
#include "SerialCom.h"

namespace {

// errno of a plain open(2) of `path` by an unprivileged process, 0 when it
// opened. The superuser passes TIOCEXCL, so a test run as root asks a child
// that has given up root.
int OtherProgramOpens(const QString &path)
{
    const QByteArray file = path.toLocal8Bit();
    if (::geteuid() != 0) {
        // O_NOCTTY keeps the terminal from becoming this process's controlling one, and O_NONBLOCK
        // keeps the open from waiting for a carrier.
        const int fd = ::open(file.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return errno;
        ::close(fd);
        return 0;
    }
    // With the mode opened to everybody, a refusal in the child cannot come from file permissions.
    // -1 means that the probe itself failed, which no errno value can be mistaken for.
    if (::chmod(file.constData(), 0666) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group has to go first: once the user is no longer root, setgid would be refused. 255
        // is kept for a failure here.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(255);
        // The exit status carries errno back, cut to 7 bits so that it can never read as the 255
        // above; EBUSY, 16 on Linux, passes unchanged. _exit skips the exit handlers and buffers
        // copied from the parent.
        const int fd = ::open(file.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd < 0 ? (errno & 0x7f) : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

} // namespace

// SerialCom over a real pseudo-terminal: the test holds the master side,
// COM1 is pointed at the slave.
class TestSerialCom : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void portDevices_data();
    void portDevices();
    void longWaitingTextIsReadIn64BytePieces();
    void silentLineReadsEmptyAfterTheLimit();
    void secondOpenerFails_data();
    void secondOpenerFails();
    void reopeningTheOpenPortWorks();
    void openOutOfRangeClosesThePort_data();
    void openOutOfRangeClosesThePort();
    void closedPortWritesAndReadsNothing();
    void farEndGoneFailsWithoutHanging();
    void lineIs9600EightNoneOneWithoutFlowControl();
    void everyByteArrivesUnchanged();
    void openDeviceTakesPathOrPortName_data();
    void openDeviceTakesPathOrPortName();

private:
    // Holds the far end of the line. It is made anew for every test function and data row.
    std::unique_ptr<PtyPair> m_pty;
};

void TestSerialCom::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->IsValid());
    SetPortDevice(1, m_pty->SlavePath());
    SetPortDevice(2, QStringLiteral("/nonexistent/ttyQVR"));
}

void TestSerialCom::cleanup()
{
    // Also runs after a failed test. A test may have dropped the pair already; resetting an empty
    // pointer does nothing.
    m_pty.reset();
}

void TestSerialCom::portDevices_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");

    // Only COM3 and COM4 can show their defaults here, since init() has assigned COM1 and COM2.
    QTest::newRow("COM3 defaults to ttyS2") << 3 << QStringLiteral("/dev/ttyS2");
    QTest::newRow("COM4 defaults to ttyS3") << 4 << QStringLiteral("/dev/ttyS3");
    QTest::newRow("below range") << 0 << QString();
    QTest::newRow("above range") << 5 << QString();
}

void TestSerialCom::portDevices()
{
    QFETCH(int, number);
    QFETCH(QString, device);
    QCOMPARE(PortDevice(number), device);

    // The store keeps the devices under names a user can find and edit.
    QSettings store(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
    QCOMPARE(store.value(QStringLiteral("Devices/COM1")).toString(), m_pty->SlavePath());
    QCOMPARE(PortDevice(1), m_pty->SlavePath());
}

void TestSerialCom::longWaitingTextIsReadIn64BytePieces()
{
    SerialCom com(1);
    QVERIFY(com.IsOpen());
    QByteArray text;
    for (int i = 0; i < 100; ++i)
        text.append(char('A' + i % 26));
    QVERIFY(m_pty->Send(text));

    // The 100 bytes come out as 64, then 36, then nothing. ReceiveText repeats what the last Read
    // got and takes nothing further from the line.
    QCOMPARE(com.Read(), text.left(64));
    QCOMPARE(com.ReceiveText(), text.left(64));
    QCOMPARE(com.Read(), text.mid(64));
    QCOMPARE(com.Read(), QByteArray());
}

void TestSerialCom::silentLineReadsEmptyAfterTheLimit()
{
    SerialCom com(1);
    QVERIFY(com.IsOpen());
    // One successful read first, so that ReceiveText holds something the silent read has to clear.
    QVERIFY(m_pty->Send("<sy,vq,1.05/>"));
    QCOMPARE(com.Read(), QByteArray("<sy,vq,1.05/>"));

    QElapsedTimer timer;
    timer.start();
    const QByteArray reply = com.Read();
    const qint64 took = timer.elapsed();

    QCOMPARE(reply, QByteArray());
    QCOMPARE(com.ReceiveText(), QByteArray());
    // A read with nothing coming lasts its 100 ms (less the clock's rounding).
    QVERIFY2(took >= 90, qPrintable(QString::number(took)));
}

void TestSerialCom::secondOpenerFails_data()
{
    QTest::addColumn<bool>("sameProgram");
    QTest::newRow("second SerialCom") << true;
    QTest::newRow("another program") << false;
}

void TestSerialCom::secondOpenerFails()
{
    QFETCH(bool, sameProgram);
    SerialCom first(1);
    QVERIFY(first.IsOpen());

    if (sameProgram) {
        SerialCom second;
        QVERIFY(!second.Open(1));
        QVERIFY(!second.IsOpen());
    } else {
        // The refusal must be EBUSY, the answer for a terminal held exclusively; any other error
        // would mean the open failed for another reason.
        QCOMPARE(OtherProgramOpens(m_pty->SlavePath()), EBUSY);
    }

    // The holder keeps its line.
    QCOMPARE(first.Write("<a/>"), qint64(4));
    QCOMPARE(m_pty->Receive(4), QByteArray("<a/>"));
}

void TestSerialCom::reopeningTheOpenPortWorks()
{
    SerialCom com(1);
    QVERIFY(com.IsOpen());
    // The port is held exclusively, but by this very object. Open must not take its own hold for
    // somebody else's.
    QVERIFY(com.Open(1));
    QVERIFY(com.IsOpen());
    QCOMPARE(com.Write("<b/>"), qint64(4));
    QCOMPARE(m_pty->Receive(4), QByteArray("<b/>"));
    QVERIFY(m_pty->Send("ok"));
    QCOMPARE(com.Read(), QByteArray("ok"));
}

void TestSerialCom::openOutOfRangeClosesThePort_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("0") << 0;
    QTest::newRow("5") << 5;
    QTest::newRow("negative") << -1;
}

void TestSerialCom::openOutOfRangeClosesThePort()
{
    QFETCH(int, number);
    SerialCom com(1);
    QVERIFY(com.IsOpen());
    // A number outside 1 to 4 fails, yet it still closes the port that was open; the old line does
    // not stay in use behind a failed Open.
    QVERIFY(!com.Open(number));
    QVERIFY(!com.IsOpen());
    QCOMPARE(com.Write("<c/>"), qint64(0));

    // The port was released: somebody else may have it now.
    SerialCom other;
    // com is still in scope here, so it was the failed Open that released the port, not the
    // destructor.
    QVERIFY(other.Open(1));
}

void TestSerialCom::closedPortWritesAndReadsNothing()
{
    SerialCom never;
    QCOMPARE(never.Write("<d/>"), qint64(0));
    QCOMPARE(never.Read(), QByteArray());

    SerialCom missing(2);
    QVERIFY(!missing.IsOpen());
    QCOMPARE(missing.Write("<d/>"), qint64(0));

    SerialCom closed(1);
    QVERIFY(closed.IsOpen());
    closed.Close();
    // A second Close must do no harm.
    closed.Close();
    QVERIFY(!closed.IsOpen());
    QCOMPARE(closed.Write("<d/>"), qint64(0));
    QCOMPARE(closed.Read(), QByteArray());
    // None of the writes refused above may have reached the far end.
    QCOMPARE(m_pty->Receive(1, 150), QByteArray());
}

void TestSerialCom::farEndGoneFailsWithoutHanging()
{
    // As when the cable or the adapter is pulled while the port is open.
    SerialCom com(1);
    QVERIFY(com.IsOpen());
    // Drops the far end while com still has the slave open.
    m_pty.reset();

    // Both return (a hang would end the test at its time-out) and say so.
    QCOMPARE(com.Write("<OP1,LV,10,2/>"), qint64(0));
    QCOMPARE(com.Read(), QByteArray());
    com.Close();
    QVERIFY(!com.IsOpen());
}

void TestSerialCom::lineIs9600EightNoneOneWithoutFlowControl()
{
    SerialCom com(1);
    QVERIFY(com.IsOpen());
    // On Linux the master answers for the slave's settings.
    termios line{};
    QCOMPARE(::tcgetattr(m_pty->Master(), &line), 0);
    QCOMPARE(::cfgetospeed(&line), speed_t(B9600));
    QCOMPARE(::cfgetispeed(&line), speed_t(B9600));
    // CS8 is a pattern of several bits, so the whole CSIZE field is compared instead of testing
    // one bit.
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    // All three bits clear means no parity, one stop bit and no RTS/CTS. The check below does the
    // same for XON/XOFF, which would otherwise swallow bytes 0x11 and 0x13.
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
}

void TestSerialCom::everyByteArrivesUnchanged()
{
    SerialCom com(1);
    QVERIFY(com.IsOpen());
    // Every byte value, the control characters of flow control and line
    // ends among them, in 64-byte commands as the channel writes them.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // 256 bytes go out in four writes, and each must report all 64 as written.
    for (int at = 0; at < all.size(); at += 64)
        QCOMPARE(com.Write(all.mid(at, 64)), qint64(64));
    // Output processing by the terminal would show here, for example a line feed turned into
    // carriage return and line feed.
    QCOMPARE(m_pty->Receive(all.size()), all);

    // And the other way.
    QVERIFY(m_pty->Send(all.left(64)));
    QCOMPARE(com.Read(), all.left(64));
}

void TestSerialCom::openDeviceTakesPathOrPortName_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("opens");

    QTest::newRow("port name") << QStringLiteral("COM1") << true;
    QTest::newRow("port name, small letters") << QStringLiteral("com1") << true;
    // A null device stands for the slave's path. That path is not known while the rows are built,
    // because init() makes a new pair for each of them.
    QTest::newRow("slave path") << QString() << true;
    // The name is valid but leads to the missing device set in init(); COM5 below is no port name
    // at all.
    QTest::newRow("missing device") << QStringLiteral("COM2") << false;
    QTest::newRow("no such port") << QStringLiteral("COM5") << false;
    QTest::newRow("empty") << QStringLiteral("") << false;
}

void TestSerialCom::openDeviceTakesPathOrPortName()
{
    QFETCH(QString, device);
    QFETCH(bool, opens);
    if (device.isNull())
        device = m_pty->SlavePath();

    SerialCom com;
    QCOMPARE(com.OpenDevice(device), opens);
    QCOMPARE(com.IsOpen(), opens);
    if (opens) {
        // Device gives the path that was opened, even when the port was asked for as "COM1" or
        // "com1".
        QCOMPARE(com.Device(), m_pty->SlavePath());
        QCOMPARE(com.Write("<e/>"), qint64(4));
        QCOMPARE(m_pty->Receive(4), QByteArray("<e/>"));
    }
}

QVR_TEST_GUILESS_MAIN(TestSerialCom)
#include "tst_serialcom.moc"
