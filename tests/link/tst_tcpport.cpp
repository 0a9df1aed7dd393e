#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include "Clock.h"
#include "CommandChannel.h"
#include "LineDevicePort.h"
#include "PortNames.h"
#include "TcpPort.h"

namespace {

// The far end of the connection as a device server holds it, on the
// loopback address; the test reads and writes the line's bytes there.
class DeviceServer
{
public:
    explicit DeviceServer(int listenQueue = 50)
    {
        m_server.setListenBacklogSize(listenQueue);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool IsListening() const { return m_server.isListening(); }
    quint16 Port() const { return m_server.serverPort(); }
    QString Address() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(Port()); }

    // The connection the port under test has made; the kernel has taken it
    // already, so the port's open never waits for this.
    QTcpSocket *Accept()
    {
        if (!m_server.hasPendingConnections() && !m_server.waitForNewConnection(2000))
            return nullptr;
        m_line.reset(m_server.nextPendingConnection());
        return m_line.get();
    }

    QByteArray Receive(qsizetype count)
    {
        QByteArray bytes;
        while (m_line && bytes.size() < count && (m_line->bytesAvailable() > 0 || m_line->waitForReadyRead(2000)))
            bytes += m_line->read(count - bytes.size());
        return bytes;
    }

    bool Send(const QByteArray &bytes)
    {
        if (!m_line || m_line->write(bytes) != bytes.size())
            return false;
        while (m_line->bytesToWrite() > 0) {
            if (!m_line->waitForBytesWritten(2000))
                return false;
        }
        return true;
    }

    void Close() { m_line.reset(); }

private:
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_line;
};

// A port number nobody listens on: one the system just gave out and took back.
quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QByteArray EveryByte()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}

} // namespace

// The line carried by a serial device server: TcpPort on its own with the
// test as the device server, and LineDevicePort choosing it for an address.
class TestTcpPort : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void openFailures_data();
    void openFailures();
    void everyByteGoesBothWaysUnchanged();
    void readWaitsItsLimitAndTakes64Bytes();
    void lostConnection_data();
    void lostConnection();
    void deviceServerSaysWhy_data();
    void deviceServerSaysWhy();
    void portNamesAndPathsStillOpenSerialDevices();
};

void TestTcpPort::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("host"); // empty: not a network address
    QTest::addColumn<int>("port");

    QTest::newRow("IPv4") << "tcp://10.1.2.3:4001" << true << "10.1.2.3" << 4001;
    QTest::newRow("host name") << "tcp://rack-2.hotel.example:950" << true << "rack-2.hotel.example" << 950;
    QTest::newRow("IPv6, lowest port, scheme in capitals") << "TCP://[::1]:1" << true << "::1" << 1;
    QTest::newRow("highest port, blanks around") << "  tcp://localhost:65535 " << true << "localhost" << 65535;

    QTest::newRow("no port") << "tcp://10.1.2.3" << true << "" << 0;
    QTest::newRow("empty port") << "tcp://10.1.2.3:" << true << "" << 0;
    QTest::newRow("port 0") << "tcp://10.1.2.3:0" << true << "" << 0;
    QTest::newRow("port 65536") << "tcp://10.1.2.3:65536" << true << "" << 0;
    QTest::newRow("signed port") << "tcp://10.1.2.3:+4001" << true << "" << 0;
    QTest::newRow("port with a letter") << "tcp://10.1.2.3:40a1" << true << "" << 0;
    QTest::newRow("path after the port") << "tcp://10.1.2.3:4001/" << true << "" << 0;
    QTest::newRow("no host") << "tcp://:4001" << true << "" << 0;
    QTest::newRow("user name") << "tcp://admin@10.1.2.3:4001" << true << "" << 0;
    QTest::newRow("IPv6 without brackets") << "tcp://::1:4001" << true << "" << 0;
    QTest::newRow("IPv4 in brackets") << "tcp://[10.1.2.3]:4001" << true << "" << 0;
    QTest::newRow("IPv6 with an interface") << "tcp://[fe80::1%eth0]:4001" << true << "fe80::1%eth0" << 4001;
    // Qt would read these as addresses: an interface of any characters,
    // and nothing after a NUL.
    QTest::newRow("interface with a colon") << "tcp://[fe80::1%e:40]:4001" << true << "" << 0;
    QTest::newRow("NUL in the brackets") << QStringLiteral("tcp://[f0::1") + QChar(0) + QStringLiteral("x]:4001")
                                         << true << "" << 0;
    QTest::newRow("three numbers") << "tcp://10.1.2:4001" << true << "" << 0;
    QTest::newRow("number above 255") << "tcp://10.1.2.300:4001" << true << "" << 0;
    QTest::newRow("leading zero") << "tcp://10.01.2.3:4001" << true << "" << 0;
    QTest::newRow("label begins with a hyphen") << "tcp://-rack.example:4001" << true << "" << 0;
    QTest::newRow("empty label") << "tcp://rack..example:4001" << true << "" << 0;
    QTest::newRow("blank in the name") << "tcp://rack 2:4001" << true << "" << 0;
    QTest::newRow("Telnet") << "telnet://10.1.2.3:23" << true << "10.1.2.3" << 23;
    QTest::newRow("RFC 2217, in capitals") << "RFC2217://[fd00::12]:4001" << true << "fd00::12" << 4001;
    QTest::newRow("RFC 2217 without a port") << "rfc2217://10.1.2.3" << true << "" << 0;
    // Written as an address, so never a device path, and of no kind the
    // program takes.
    QTest::newRow("another scheme") << "socket://10.1.2.3:23" << true << "" << 0;
    QTest::newRow("URL") << "http://10.1.2.3:80" << true << "" << 0;
    QTest::newRow("no scheme before ://") << "://10.1.2.3:80" << false << "" << 0;
    QTest::newRow("device path") << "/dev/ttyUSB0" << false << "" << 0;
}

// Only a well-formed address is ever contacted; anything else fails at once
// with the reason, and the port stays closed.
void TestTcpPort::addresses()
{
    QFETCH(QString, text);
    QFETCH(bool, network);
    QFETCH(QString, host);
    QFETCH(int, port);

    QCOMPARE(IsNetworkAddress(text), network);
    QString error;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(text, &error);
    if (!host.isEmpty()) {
        QVERIFY2(address, qPrintable(error));
        QCOMPARE(address->Host, host);
        QCOMPARE(int(address->Port), port);
        return;
    }
    QVERIFY(!address);
    TcpPort tcp;
    QVERIFY(!tcp.OpenAddress(text));
    QVERIFY(!tcp.IsOpen());
    QCOMPARE(tcp.OpenError(), error);
    QVERIFY2(error.startsWith(QStringLiteral("not a network address (")), qPrintable(error));
    QCOMPARE(tcp.Write("<SY,VQ/>"), qint64(0));
}

void TestTcpPort::openFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("waitsTheLimit");

    QTest::newRow("nobody listens") << QStringLiteral("tcp://127.0.0.1:%1").arg(UnusedPort()) << "connection refused"
                                    << false;
    // A label of 64 characters is more than a name may have: no resolver can
    // answer it, so the test asks nothing of the network.
    QTest::newRow("name that does not resolve") << "tcp://" + QString(64, QLatin1Char('q')) + ".example:4001"
                                                << "host not found" << false;
    QTest::newRow("device server that does not answer") << QString() << "no answer within 3 s" << true;
}

// Through the port the window and qvr1ctl open: the reason in plain words,
// nothing open afterwards, and the program goes on.
void TestTcpPort::openFailures()
{
    QFETCH(QString, address);
    QFETCH(QString, reason);
    QFETCH(bool, waitsTheLimit);

    // A listen queue of none that one connection fills: the system then
    // leaves every further attempt unanswered.
    std::unique_ptr<DeviceServer> full;
    QTcpSocket filler;
    if (address.isEmpty()) {
#ifndef Q_OS_LINUX
        QSKIP("Only Linux is known to leave connections to a full listen queue unanswered.");
#endif
        full = std::make_unique<DeviceServer>(0);
        QVERIFY(full->IsListening());
        filler.connectToHost(QHostAddress::LocalHost, full->Port());
        QVERIFY(filler.waitForConnected(2000));
        address = full->Address();
    }

    LineDevicePort port;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!port.OpenDevice(address));
    const qint64 took = timer.elapsed();
    qInfo("%s failed after %lld ms", qPrintable(address.left(40)), took);
    QCOMPARE(port.OpenError(), reason);
    QVERIFY(!port.IsOpen());
    QVERIFY(port.Device().isEmpty());
    QCOMPARE(port.Write("<SY,VQ/>"), qint64(0));
    QCOMPARE(port.Read(), QByteArray());
    if (waitsTheLimit)
        QVERIFY2(took >= TcpPort::ConnectTimeoutMs - 50, qPrintable(QString::number(took)));
}

// Raw TCP: bytes a Telnet peer would take as commands (255, 253 ...) pass
// as they are, and what comes back is read in pieces of at most 64.
void TestTcpPort::everyByteGoesBothWaysUnchanged()
{
    DeviceServer server;
    QVERIFY(server.IsListening());
    TcpPort tcp;
    QVERIFY2(tcp.OpenAddress(server.Address()), qPrintable(tcp.OpenError()));
    QCOMPARE(tcp.Device(), server.Address());
    QVERIFY(tcp.OpenError().isEmpty());
    QVERIFY(server.Accept());

    const QByteArray bytes = EveryByte();
    QCOMPARE(tcp.Write(bytes), qint64(bytes.size()));
    QCOMPARE(server.Receive(bytes.size()), bytes);

    QVERIFY(server.Send(bytes));
    QByteArray back;
    for (int read = 0; read < 4; ++read) {
        const QByteArray piece = tcp.Read();
        QCOMPARE(piece.size(), LinePort::ReadSize);
        back += piece;
    }
    QCOMPARE(back, bytes);
}

void TestTcpPort::readWaitsItsLimitAndTakes64Bytes()
{
    DeviceServer server;
    QVERIFY(server.IsListening());
    TcpPort tcp;
    QVERIFY(tcp.OpenAddress(server.Address()));
    QVERIFY(server.Accept());

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(tcp.Read(), QByteArray());
    const qint64 took = timer.elapsed();
    QVERIFY2(took >= LinePort::ReadTimeoutMs - 10, qPrintable(QString::number(took)));

    // A reply that came while no read was under way waits for the next one;
    // the rest of a long one for the read after.
    const QByteArray reply = EveryByte().mid(32, 100);
    QVERIFY(server.Send(reply));
    QCOMPARE(tcp.Read(), reply.left(64));
    QCOMPARE(tcp.Read(), reply.mid(64));
    QCOMPARE(tcp.Read(), QByteArray());
    QVERIFY(tcp.IsOpen());
}

void TestTcpPort::lostConnection_data()
{
    QTest::addColumn<QByteArray>("lastWords");
    QTest::addColumn<bool>("readFirst");

    QTest::newRow("found by writing") << QByteArray() << false;
    QTest::newRow("found by a read, after the last reply") << QByteArray("<sy,vq=sw:1.05/>") << true;
}

// The device server goes away (switched off, or its serial port given to
// another client): the port says so, naming the address, counts as gone
// and closes, every later write is unwritten, and a new connection can be
// made, which is no longer gone.
void TestTcpPort::lostConnection()
{
    QFETCH(QByteArray, lastWords);
    QFETCH(bool, readFirst);

    DeviceServer server;
    QVERIFY(server.IsListening());
    LineDevicePort port;
    QVERIFY(port.OpenDevice(server.Address()));
    QVERIFY(server.Accept());
    QVERIFY(server.Send(lastWords));
    server.Close();

    if (readFirst) {
        QCOMPARE(port.Read(), lastWords);
        QTRY_VERIFY_WITH_TIMEOUT(port.Read().isEmpty() && !port.IsOpen(), 2000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(port.Write("<SY,VQ/>"), qint64(0), 2000);
    QVERIFY(!port.IsOpen());
    QCOMPARE(port.OpenError(), QStringLiteral("connection closed by %1").arg(server.Address()));
    QVERIFY(port.IsGone());
    QCOMPARE(port.Name(), server.Address());
    QCOMPARE(port.Read(), QByteArray());

    QVERIFY(port.OpenDevice(server.Address()));
    QVERIFY(port.OpenError().isEmpty());
    QVERIFY(!port.IsGone());
    QVERIFY(server.Accept());
    QCOMPARE(port.Write("<SY,VQ/>"), qint64(8));
    QCOMPARE(server.Receive(8), QByteArray("<SY,VQ/>"));
}

void TestTcpPort::deviceServerSaysWhy_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("said"); // empty: no words of the server's

    QTest::newRow("busy, raw TCP") << "tcp" << QByteArray("Port already in use\r\n") << true << "Port already in use";
    QTest::newRow("busy, Telnet, after its offers")
        << "telnet" << QByteArray("\xff\xfb\x01\xff\xfb\x03Port already in use\r\n") << true << "Port already in use";
    QTest::newRow("a mixer's frame, then closed") << "tcp" << QByteArray("<sy,vq=sw:1.05/>") << true << "";
    QTest::newRow("part of a frame, then closed") << "tcp" << QByteArray("<sy,vq=sw") << true << "";
    QTest::newRow("chatty, the connection stays") << "tcp" << QByteArray("Welcome to port 1\r\n") << false << "";
}

// A device server that another client holds says so and closes: that is
// the reason the line went, in the server's words, and no reply of the
// mixer's. Text from a server that stays connected is only bytes on the
// line; a mixer's last frame before a close is its reply.
void TestTcpPort::deviceServerSaysWhy()
{
    QFETCH(QString, scheme);
    QFETCH(QByteArray, words);
    QFETCH(bool, closes);
    QFETCH(QString, said);

    if (scheme == QLatin1String("tcp")) {
        DeviceServer server;
        QVERIFY(server.IsListening());
        const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.Port());
        LineDevicePort port;
        QVERIFY(port.OpenDevice(address));
        QVERIFY(server.Accept());
        QVERIFY(server.Send(words));
        if (closes)
            server.Close();
        VirtualClock clock;
        CommandChannel channel(port, clock);
        channel.SendCommand("SY,VQ", ModeSend);
        QCOMPARE(port.PeerSaid(), said);
        if (!said.isEmpty()) {
            QVERIFY(channel.IsLost());
            QCOMPARE(port.OpenError(), QStringLiteral("the device server at %1 said: %2").arg(address, said));
            QCOMPARE(channel.ExchangeAt(0).Result, ExchangeResult::NoAnswer);
        } else if (!closes) {
            QVERIFY(!channel.IsLost());
            QVERIFY(port.IsOpen());
            // Bytes on the line, set aside as noise: no answer, no loss.
            QVERIFY(channel.ExchangeAt(0).Noise);
            QVERIFY(channel.ExchangeAt(0).Frame.isEmpty());
        } else {
            QCOMPARE(port.OpenError(), QStringLiteral("connection closed by %1").arg(address));
        }
        return;
    }
    // A Telnet port negotiates as it opens, so the server's words come
    // then: the server speaks first and closes, on a thread of its own
    // while the open waits for answers.
    std::atomic<int> listening{0};
    QThread *thread = QThread::create([&listening, words] {
        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost, 0);
        listening.store(listener.serverPort());
        if (!listener.waitForNewConnection(5000))
            return;
        std::unique_ptr<QTcpSocket> line(listener.nextPendingConnection());
        line->write(words);
        line->waitForBytesWritten(2000);
        line->disconnectFromHost();
        if (line->state() != QAbstractSocket::UnconnectedState)
            line->waitForDisconnected(2000);
    });
    thread->start();
    QTRY_VERIFY(listening.load() != 0);
    const QString address = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(listening.load());
    LineDevicePort port;
    QVERIFY(!port.OpenDevice(address));
    thread->wait();
    delete thread;
    QCOMPARE(port.OpenError(), QStringLiteral("the device server at %1 said: %2").arg(address, said));
}

// Beside addresses, COMn and device paths reach the serial port as before,
// with its reasons.
void TestTcpPort::portNamesAndPathsStillOpenSerialDevices()
{
    SetPortDevice(3, QStringLiteral("/nonexistent/ttyQVR"));
    LineDevicePort port;
    QVERIFY(!port.OpenDevice(QStringLiteral("com3")));
    QVERIFY2(!port.OpenError().isEmpty() && !port.OpenError().startsWith(QStringLiteral("not a network")),
             qPrintable(port.OpenError()));
    QVERIFY(!port.Open(5));
    QCOMPARE(port.OpenError(), QStringLiteral("there is no port 5"));
    // Where COMn is the system's own port, nothing takes it away.
    if (!PortNamesAreDevices()) {
        SetPortDevice(3, QString());
        QVERIFY(!port.Open(3));
        QCOMPARE(port.OpenError(), QStringLiteral("no device is assigned to it"));
    }

    DeviceServer server;
    QVERIFY(server.IsListening());
    SetPortDevice(3, server.Address());
    QVERIFY(port.Open(3));
    QCOMPARE(port.Device(), server.Address());
    QVERIFY(server.Accept());
    port.Close();
    QVERIFY(!port.IsOpen());
    QVERIFY(port.Device().isEmpty());
}

QVR_TEST_GUILESS_MAIN(TestTcpPort)
#include "tst_tcpport.moc"
