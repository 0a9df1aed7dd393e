#include <cstdio>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "CtlProcess.h"
#include "CtlRunner.h"
#include "LinePort.h"
#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

namespace {

// The tool as main() runs it, on the real serial line and the real clock,
// with the system's list of serial ports given: no serial device of this
// machine is asked.
CtlRun RunWithPorts(const QStringList &arguments, const QList<PortProbe::SystemPort> &system)
{
    CtlEnvironment environment;
    environment.OpenPort = &CtlRunner::OpenLine;
    environment.SystemPorts = [system] { return system; };
    return RunHere(arguments, environment);
}

// The peak of a running process's resident memory in KiB, from its VmHWM;
// -1 once it has gone.
qint64 PeakResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// qvr1ctl as an installer runs it on a real serial line: the built tool
// against qvr1sim on a pseudo-terminal, in real time. Everything else the
// tool does with a mixer is tested in virtual time in tst_ctlline.
class TestCtlPty : public QObject
{
    Q_OBJECT

private slots:
    void zoneAndVersionOverTheLine();
    void portsAndAutoOnTwoLines();
    void floodingPeerKeepsMemoryFlat();
    void logThatCannotBeWritten();
    void confusedMixerOverTheLine();
};

// One zone goes out through a device path, its label in two pieces that
// the mixer takes only with the pause after the first; then the version
// comes back through COM2, as the configuration program assigned it.
void TestCtlPty::zoneAndVersionOverTheLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The port assignment goes to a settings store of this run alone, also
    // when the test is started by hand outside ctest.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    const QString sample = QStringLiteral(QVR1_CTL_DATA "/sample.qvx");
    const QString held = dir.filePath(QStringLiteral("mixer.qvx"));
    SimulatorProcess sim(QStringList{"--save", held});
    QVERIFY(sim.IsReady());

    const QString log = dir.filePath(QStringLiteral("send.log"));
    const CtlRun send = RunCtl({"send", sample, "--port", sim.Device(), "--only", "zone", "3", "--log", log});
    QVERIFY2(send.ExitCode == 0, send.Err.constData());
    QVERIFY(send.Err.isEmpty());

    // The log holds each command of zone 3 and the mixer's answer to it,
    // which is never a refusal: every command arrived whole.
    DeviceConfig file;
    QVERIFY(OpenConfigFile(sample, file));
    QByteArrayList zone3;
    QByteArrayList all;
    QVERIFY(CommandExport::RecordSendAll(file, all));
    for (const QByteArray &command : std::as_const(all)) {
        if (command.startsWith("<Z3"))
            zone3 << command;
    }
    QVERIFY(std::any_of(zone3.begin(), zone3.end(), [](const QByteArray &c) { return c.size() > 16; }));
    QByteArrayList lines = ReadBytes(log).split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 2 * zone3.size());
    for (qsizetype i = 0; i < zone3.size(); ++i) {
        QCOMPARE(lines.at(2 * i), zone3.at(i));
        const QByteArray &reply = lines.at(2 * i + 1);
        QVERIFY2(!reply.isEmpty() && !reply.contains('!'), reply.constData());
    }

    {
        QSettings settings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
        settings.setValue(QStringLiteral("Devices/COM2"), sim.Device());
    }
    const CtlRun version = RunCtl({"version", "--port", "COM2"});
    QVERIFY2(version.ExitCode == 0, version.Err.constData());
    QCOMPARE(version.Out, QByteArray("1.05\n"));

    // A sync of zone 3 alone after its level was edited: the version and
    // zone 3's 18 queries, the level, and the level's query with the
    // version to read back what was sent; every query answered.
    DeviceConfig edited = file;
    edited.Outputs[2].Level = (file.Outputs[2].Level + 7) % 62;
    const QString editedFile = dir.filePath(QStringLiteral("edited.qvx"));
    QVERIFY(SaveConfigFile(editedFile, edited));
    const QString syncLog = dir.filePath(QStringLiteral("sync.log"));
    const CtlRun sync = RunCtl({"sync", editedFile, "--port", "COM2", "--only", "zone", "3", "--log", syncLog});
    QVERIFY2(sync.ExitCode == 0, sync.Err.constData());
    QVERIFY2(sync.Out.endsWith("Read back: the QVR-1 holds the setting sent.\n"), sync.Out.constData());
    QByteArrayList exchanged = ReadBytes(syncLog).split('\n');
    QCOMPARE(exchanged.takeLast(), QByteArray());
    QCOMPARE(exchanged.size(), 2 * (19 + 1 + 2));
    QCOMPARE(exchanged.at(0), QByteArray("<SY,VQ/>"));
    QCOMPARE(exchanged.at(2 * 19), "<Z3.MU,L" + QByteArray::number(edited.Outputs[2].Level) + "/>");
    QCOMPARE(exchanged.mid(2 * 20).value(0), QByteArray("<SY,VQ/>"));
    QCOMPARE(exchanged.mid(2 * 20).value(2), QByteArray("<Z3.MU,LQ/>"));

    QVERIFY(sim.Stop());
    DeviceConfig mixer;
    QVERIFY(OpenConfigFile(held, mixer));
    QCOMPARE(mixer.Outputs[2], edited.Outputs[2]);
    QCOMPARE(mixer.Eq[2], file.Eq[2]);
}

// qvr1sim behind COM2, nothing behind COM1, which the system lists too.
void TestCtlPty::portsAndAutoOnTwoLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    // COM2 is the simulator's link in the test's own folder: once the
    // simulator has gone the probe finds nothing there, where the device
    // itself may by then be another program's pseudo-terminal.
    const QString link = dir.filePath(QStringLiteral("ttyUSB1"));
    SimulatorProcess sim{QStringList{QStringLiteral("--link"), link}};
    QVERIFY(sim.IsReady());
    PtyPair silent;
    QVERIFY(silent.IsValid());
    {
        QSettings settings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
        settings.setValue(QStringLiteral("Devices/COM1"), silent.SlavePath());
        settings.setValue(QStringLiteral("Devices/COM2"), link);
        settings.setValue(QStringLiteral("Devices/COM3"), QString());
        settings.setValue(QStringLiteral("Devices/COM4"), QString());
    }
    const QList<PortProbe::SystemPort> system{
        {silent.SlavePath(), QStringLiteral("USB serial adapter"), QStringLiteral("FTDI"), QStringLiteral("A50285BI")}};
    // The adapter in the description's column; a port the system knows
    // nothing of (the simulator's pseudo-terminal) keeps its "-".
    const QByteArray com1 = silent.SlavePath().toLocal8Bit() + "\tCOM1\tUSB serial adapter, FTDI, A50285BI";
    const QByteArray com2 = link.toLocal8Bit() + "\tCOM2\t-";

    const CtlRun list = RunWithPorts({"ports"}, system);
    QCOMPARE(list.ExitCode, 0);
    QCOMPARE(list.Out, com1 + '\n' + com2 + '\n');
    // Listing asks nothing.
    QCOMPARE(silent.Receive(1, 300), QByteArray());

    const CtlRun probe = RunWithPorts({"ports", "--probe"}, system);
    QVERIFY2(probe.ExitCode == 0, probe.Err.constData());
    QCOMPARE(probe.Out, com1 + "\tno answer\n" + com2 + "\tQVR-1 V1.05\n");
    QCOMPARE(silent.Receive(8), QByteArray("<SY,VQ/>"));

    const CtlRun version = RunWithPorts({"version", "--port", "auto"}, system);
    QVERIFY2(version.ExitCode == 0, version.Err.constData());
    QCOMPARE(version.Out, QByteArray("1.05\n"));
    QCOMPARE(version.Err, "qvr1ctl: the QVR-1 answered on COM2 (" + link.toLocal8Bit() + ")\n");

    // With the mixer gone nothing answers.
    QVERIFY(sim.Stop());
    QVERIFY(!QFileInfo(link).isSymLink());
    const CtlRun none = RunWithPorts({"ports", "--probe"}, system);
    QCOMPARE(none.ExitCode, 1);
    QCOMPARE(none.Err, QByteArray("qvr1ctl: no QVR-1 answered on any port\n"));
}

// A device server that sends "A"s without end, asked or not, for the
// seconds a send of the system settings takes: the tool keeps no more of
// them than it may, and its commands end without an answer it could read.
void TestCtlPty::floodingPeerKeepsMemoryFlat()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray flood(16 * 1024, 'A');
    qint64 flooded = 0;
    // As fast as the connection takes them, never piling up here.
    const auto more = [&flood, &flooded](QTcpSocket *peer) {
        while (peer->bytesToWrite() < flood.size() && peer->state() == QAbstractSocket::ConnectedState)
            flooded += peer->write(flood);
    };
    connect(&server, &QTcpServer::newConnection, &server, [&server, &more] {
        while (QTcpSocket *peer = server.nextPendingConnection()) {
            connect(peer, &QTcpSocket::bytesWritten, peer, [peer, &more] { more(peer); });
            more(peer);
        }
    });

    QProcess ctl;
    // A sanitized build keeps what the tool frees in a quarantine of up to
    // 256 MB, which reading a flood 64 bytes at a time soon fills: kept
    // small, the peak shows what the tool itself holds.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("quarantine_size_mb=8"));
    ctl.setProcessEnvironment(environment);
    ctl.start(QStringLiteral(QVR1CTL),
              {QStringLiteral("send"), QStringLiteral(QVR1_CTL_DATA "/sample.qvx"), QStringLiteral("--port"),
               QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("--only"),
               QStringLiteral("system")});
    QVERIFY(ctl.waitForStarted());
    const qint64 pid = ctl.processId();
    qint64 peakKiB = 0;
    int samples = 0;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, &sampler, [&] {
        if (const qint64 kib = PeakResidentKiB(pid); kib > 0) {
            peakKiB = std::max(peakKiB, kib);
            ++samples;
        }
    });
    sampler.start(50);
    QTRY_VERIFY_WITH_TIMEOUT(ctl.state() == QProcess::NotRunning, 120000);
    sampler.stop();

    QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
    const QByteArray err = ctl.readAllStandardError();
    QVERIFY2(ctl.exitCode() == 3, err.constData());
    QVERIFY2(err.contains("The QVR-1 answered none of the 19 commands with a reply that could be read"),
             err.constData());
    // The flood went on the whole time, far beyond what may wait unread
    // (the system's own socket buffers take the rest).
    QVERIFY2(flooded > 4 * LinePort::MaxUnreadBytes, QByteArray::number(flooded).constData());
    QVERIFY2(samples >= 10, QByteArray::number(samples).constData());
    QVERIFY2(peakKiB < 100 * 1024, QByteArray::number(peakKiB).constData());
}

// A --log that cannot take the log ends the run with exit 5 and says where:
// a FIFO that no program reads at once, before anything is sent; a file
// that grows past what the system lets it (a limit on file size that only
// the tool's own process has) after the exchange under way, with what went
// out said and nothing more sent.
void TestCtlPty::logThatCannotBeWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    SimulatorProcess sim(QStringList{"--trace"});
    QVERIFY(sim.IsReady());
    const auto commandsReceived = [&sim] {
        qsizetype count = 0;
        for (const QByteArray &line : sim.StandardError().split('\n')) {
            if (line.startsWith("rx "))
                count += line.count('<');
        }
        return count;
    };

    const QString fifo = dir.filePath(QStringLiteral("log.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const CtlRun unread = RunCtl({"version", "--port", sim.Device(), "--log", fifo});
    QCOMPARE(unread.ExitCode, 5);
    QVERIFY2(unread.Err.contains(QFile::encodeName(fifo) + ": no program is reading from it"), unread.Err.constData());
    QCOMPARE(commandsReceived(), 0);

    static constexpr rlimit Limit{100, 100};
    const QString log = dir.filePath(QStringLiteral("send.log"));
    QProcess process;
    process.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    });
    process.start(QStringLiteral(QVR1CTL), {"send", QStringLiteral(QVR1_CTL_DATA "/sample.qvx"), "--port", sim.Device(),
                                            "--only", "zone", "3", "--log", log});
    QVERIFY(process.waitForFinished(120000));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 5);
    QVERIFY2(err.contains("Cannot write the log " + QFile::encodeName(log) + " after its first 100 bytes: "),
             err.constData());
    QVERIFY2(err.contains("sent in part"), err.constData());
    QCOMPARE(QFileInfo(log).size(), qint64(Limit.rlim_cur));
    // Zone 3 is 27 commands; a hundred bytes of log hold the first few with
    // their answers, and the one under way when the log failed still went.
    QTRY_VERIFY(commandsReceived() > 0);
    QVERIFY2(commandsReceived() < 10, sim.StandardError().constData());
}

// On the real line and clock: every reply twice, the level answered with
// the echo before it and not carried out, then replies without echoes.
// The copies answer nothing, the stale echo is no answer, and an echoless
// mixer answering in time is read as it is.
void TestCtlPty::confusedMixerOverTheLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    const QString sample = QStringLiteral(QVR1_CTL_DATA "/sample.qvx");
    DeviceConfig file;
    QVERIFY(OpenConfigFile(sample, file));
    DeviceConfig edited = file;
    edited.Outputs[2].Level = (file.Outputs[2].Level + 7) % 62;
    const QString editedFile = dir.filePath(QStringLiteral("edited.qvx"));
    QVERIFY(SaveConfigFile(editedFile, edited));
    {
        const QString levelWrite = QStringLiteral("Z3.MU,L%1").arg(edited.Outputs[2].Level);
        SimulatorProcess sim(QStringList{"--load", sample, "--twice", "90", "--stale", levelWrite});
        QVERIFY(sim.IsReady());
        const CtlRun send = RunCtl({"send", editedFile, "--port", sim.Device(), "--only", "zone", "3"});
        QVERIFY2(send.ExitCode == 3, send.Err.constData());
        QVERIFY2(send.Err.contains("1 of 27 got no answer"), send.Err.constData());
        const CtlRun verify = RunCtl({"verify", sample, "--port", sim.Device(), "--only", "zone", "3"});
        QVERIFY2(verify.ExitCode == 0, verify.Err.constData());
    }
    SimulatorProcess sim(QStringList{"--load", editedFile, "--no-echo"});
    QVERIFY(sim.IsReady());
    const CtlRun verify = RunCtl({"verify", editedFile, "--port", sim.Device(), "--only", "zone", "3"});
    QVERIFY2(verify.ExitCode == 0, verify.Err.constData());
}

QVR_TEST_GUILESS_MAIN(TestCtlPty)
#include "tst_ctlpty.moc"
