#include <optional>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "ConfigFile.h"
#include "CtlProcess.h"
#include "DeviceConfig.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

namespace {

const QString Ser2netProgram = QStringLiteral("/usr/sbin/ser2net");

// The box's serial side as an installer might find it: not the mixer's.
constexpr int PresetBaud = 115200;

// Names the line must carry as they are: "ÿ" (0xFF) is Telnet's command
// byte, and the "!" of a name is text, neither a refusal in the mixer's
// echo nor the end of the name in a query's reply.
constexpr bool NamesMayHoldBang = true;

enum class Mode
{
    PseudoTerminal, // the program on the simulator's pseudo-terminal itself
    Raw,
    Telnet,
    Rfc2217,
};

// A port on the loopback address that nobody listens on just now.
quint16 FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// ser2net in the foreground with a configuration of the test's own, in
// front of the simulator's pseudo-terminal, its serial side preset to
// 115200, on a loopback port: raw, Telnet or RFC 2217.
class Ser2net
{
public:
    Ser2net(const QTemporaryDir &dir, const QString &device, Mode mode)
        : m_port(FreePort())
    {
        const char *accepter = mode == Mode::Raw ? "tcp" : mode == Mode::Telnet ? "telnet,tcp" : "telnet(rfc2217),tcp";
        const QString config = dir.filePath(QStringLiteral("ser2net.yaml"));
        WriteBytes(config, QStringLiteral("%YAML 1.1\n---\n"
                                          "connection: &mixer\n"
                                          "  accepter: %1,127.0.0.1,%2\n"
                                          "  connector: serialdev,%3,%4n81,local\n")
                               .arg(QLatin1String(accepter))
                               .arg(m_port)
                               .arg(device)
                               .arg(PresetBaud)
                               .toLocal8Bit());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -d: in the foreground, its log on its output; -u: no lock files in
        // the system's folders.
        m_process.start(Ser2netProgram, {QStringLiteral("-d"), QStringLiteral("-u"), QStringLiteral("-c"), config,
                                         QStringLiteral("-P"), dir.filePath(QStringLiteral("ser2net.pid"))});
        m_process.waitForStarted(5000);
    }

    ~Ser2net()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Listening, found by a connection that sends nothing.
    bool IsReady()
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(500)) {
                probe.disconnectFromHost();
                return true;
            }
            QTest::qWait(50);
        }
        return false;
    }

    QByteArray Log() { return m_process.readAll(); }
    quint16 Port() const { return m_port; }

private:
    quint16 m_port;
    QProcess m_process;
};

// The speed the pseudo-terminal had each time bytes came ("line MS BAUD"
// lines before "rx" lines of the trace), one entry per rx line.
QList<int> SpeedsAtArrivals(const QByteArray &trace)
{
    static const QRegularExpression speed(QStringLiteral("^line \\d+ (\\d+) baud$"));
    QList<int> speeds;
    int now = 0;
    for (const QByteArray &line : trace.split('\n')) {
        const QRegularExpressionMatch m = speed.match(QString::fromLatin1(line));
        if (m.hasMatch())
            now = m.captured(1).toInt();
        else if (line.startsWith("rx "))
            speeds << now;
    }
    return speeds;
}

// What one run did at the mixer and in the file.
struct Outcome
{
    QByteArray AtMixer;
    QByteArray ReadFile;
};

} // namespace

// The program through Debian's ser2net in each of its modes, against the
// same through the pseudo-terminal directly.
class TestDeviceServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameAsOnTheLine_data();
    void sameAsOnTheLine();
    void busyServerSaysSo_data();
    void busyServerSaysSo();

private:
    QString Address(Mode mode, quint16 port) const;

    QTemporaryDir m_files;
    QString m_file;
    QByteArray m_name;
    std::optional<Outcome> m_direct;
};

void TestDeviceServer::initTestCase()
{
    if (!QFileInfo(Ser2netProgram).isExecutable())
        QSKIP("ser2net is not installed (scripts/deps installs it): no device server to test against");
    QVERIFY(m_files.isValid());
    DeviceConfig config;
    QVERIFY(OpenConfigFile(QStringLiteral(QVR1_CTL_DATA "/sample.qvx"), config));
    QByteArray name = QByteArray("Caf") + char(0xFF);
    if constexpr (NamesMayHoldBang)
        name += '!';
    config.Outputs[2].Name = name;
    config.Outputs[2].Level = 17;
    m_name = name;
    m_file = m_files.filePath(QStringLiteral("zone3.qvx"));
    QVERIFY(SaveConfigFile(m_file, config));
}

QString TestDeviceServer::Address(Mode mode, quint16 port) const
{
    const char *scheme = mode == Mode::Raw ? "tcp" : mode == Mode::Telnet ? "telnet" : "rfc2217";
    return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port);
}

void TestDeviceServer::sameAsOnTheLine_data()
{
    QTest::addColumn<int>("mode");
    // The first row is what the others are held to.
    QTest::newRow("pseudo-terminal") << int(Mode::PseudoTerminal);
    QTest::newRow("raw TCP") << int(Mode::Raw);
    QTest::newRow("Telnet") << int(Mode::Telnet);
    QTest::newRow("RFC 2217") << int(Mode::Rfc2217);
}

// send --only zone 3 (with "ÿ" and "!" in its name), verify --only zone 3 and a
// read of the whole mixer: the mixer gets the same bytes and the file is
// the same. In RFC 2217 mode every byte reaches the mixer at 9600 baud,
// which the program set; raw and Telnet leave the box's 115200.
void TestDeviceServer::sameAsOnTheLine()
{
    QFETCH(int, mode);
    const Mode how = Mode(mode);
    if (how != Mode::PseudoTerminal && !m_direct)
        QSKIP("the pseudo-terminal's row did not complete; nothing to compare with");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    SimulatorProcess sim({QStringLiteral("--trace")});
    QVERIFY(sim.IsReady());
    std::unique_ptr<Ser2net> server;
    QString port = sim.Device();
    if (how != Mode::PseudoTerminal) {
        server = std::make_unique<Ser2net>(dir, sim.Device(), how);
        QVERIFY2(server->IsReady(), server->Log().constData());
        port = Address(how, server->Port());
    }

    const CtlRun send = RunCtl({"send", m_file, "--port", port, "--only", "zone", "3"});
    QVERIFY2(send.ExitCode == 0, send.Err.constData());
    const CtlRun verify = RunCtl({"verify", m_file, "--port", port, "--only", "zone", "3"});
    QVERIFY2(verify.ExitCode == 0, (verify.Err + verify.Out).constData());
    const QString readFile = dir.filePath(QStringLiteral("read.qvx"));
    const CtlRun read = RunCtl({"read", "--port", port, "-o", readFile});
    QVERIFY2(read.ExitCode == 0, read.Err.constData());

    server.reset();
    QVERIFY(sim.Stop());
    const QByteArray trace = sim.StandardError();
    const Outcome outcome{ParseTrace(trace).Bytes, ReadBytes(readFile)};
    QVERIFY(!outcome.AtMixer.isEmpty());
    const QByteArray nameWritten = "=" + m_name + "/>";
    QVERIFY2(outcome.AtMixer.contains(nameWritten), outcome.AtMixer.toHex().constData());
    // Verified above, and read back whole, "!" and all.
    DeviceConfig back;
    QVERIFY(OpenConfigFile(readFile, back));
    QCOMPARE(back.Outputs[2].Name, m_name);
    QCOMPARE(back.Outputs[2].Level, 17);

    const QList<int> speeds = SpeedsAtArrivals(trace);
    QVERIFY(!speeds.isEmpty());
    if (how == Mode::Rfc2217 || how == Mode::PseudoTerminal)
        QCOMPARE(speeds, QList<int>(speeds.size(), 9600));
    else
        QCOMPARE(speeds, QList<int>(speeds.size(), PresetBaud));

    if (how == Mode::PseudoTerminal) {
        m_direct = outcome;
        return;
    }
    QCOMPARE(outcome.AtMixer, m_direct->AtMixer);
    QCOMPARE(outcome.ReadFile, m_direct->ReadFile);
}

void TestDeviceServer::busyServerSaysSo_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("raw TCP") << int(Mode::Raw);
    QTest::newRow("RFC 2217") << int(Mode::Rfc2217);
}

// While one program holds the box's port, ser2net tells the next one
// "Port already in use" and closes: that is what the program says, exit 4.
void TestDeviceServer::busyServerSaysSo()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimulatorProcess sim;
    QVERIFY(sim.IsReady());
    Ser2net server(dir, sim.Device(), Mode(mode));
    QVERIFY2(server.IsReady(), server.Log().constData());
    const QString address = Address(Mode(mode), server.Port());

    // Another client, holding the port once the mixer has answered it. The
    // readiness probe's own session may still hold the port for a moment
    // after it closed (ser2net lets go of the line in its own time): until
    // it has, this client is told the port is in use, and tries again.
    QTcpSocket holder;
    QByteArray heard;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        holder.connectToHost(QHostAddress::LocalHost, server.Port());
        QVERIFY(holder.waitForConnected(5000));
        holder.write("<SY,VQ/>");
        heard.clear();
        while (!heard.contains("/>") && !heard.contains("in use") && !deadline.hasExpired()
               && holder.waitForReadyRead(int(deadline.remainingTime())))
            heard += holder.readAll();
        if (!heard.contains("Port already in use"))
            break;
        holder.abort();
        QTest::qWait(100);
    }
    QVERIFY2(heard.contains("<sy,vq="), heard.toHex().constData());
    const CtlRun version = RunCtl({"version", "--port", address});
    QCOMPARE(version.ExitCode, 4);
    QVERIFY2(version.Err.contains(
                 QStringLiteral("the device server at %1 said: Port already in use").arg(address).toLatin1()),
             version.Err.constData());
}

QVR_TEST_GUILESS_MAIN(TestDeviceServer)
#include "tst_devserver.moc"
