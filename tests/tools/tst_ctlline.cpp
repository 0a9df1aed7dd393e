#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "CtlProcess.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

namespace {

QString Data(const char *name)
{
    return QStringLiteral(QVR1_CTL_DATA "/") + QLatin1String(name);
}

// A terminal for the tool: its slave is what the tool gets as stdin or
// stderr, the master is the installer's side of the screen and keyboard.
class Terminal
{
public:
    Terminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && (grantpt(m_master) != 0 || unlockpt(m_master) != 0)) {
            ::close(m_master);
            m_master = -1;
        }
    }
    ~Terminal()
    {
        if (m_master >= 0)
            ::close(m_master);
    }

    bool IsOpen() const { return m_master >= 0; }
    QString SlavePath() const { return QString::fromLocal8Bit(ptsname(m_master)); }

    // Reads what the screen shows until `text` has appeared or `ms` passed.
    bool WaitFor(const QByteArray &text, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_screen.contains(text)) {
            const qint64 left = ms - timer.elapsed();
            if (left <= 0)
                return false;
            pollfd fd{m_master, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            m_screen.append(buffer, n);
        }
        return true;
    }
    void Type(const QByteArray &keys) { [[maybe_unused]] const ssize_t n = ::write(m_master, keys.constData(), keys.size()); }
    const QByteArray &Screen() const { return m_screen; }

private:
    int m_master = -1;
    QByteArray m_screen;
};

void AssignPort(const QString &name, const QString &device)
{
    // The same per-user store the GUI's Port menu uses; the tool run by the
    // test inherits the test's own settings location.
    QSettings settings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config"));
    settings.setValue(QStringLiteral("Devices/") + name, device);
    settings.sync();
}

} // namespace

class TestCtlLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sendThenReadGivesBackTheFile();
    void silentMixer();
    void interruptedReadWritesNothing();
    void singleCommands_data();
    void singleCommands();
    void key_data();
    void key();
    void onATerminal();
    void portThatCannotBeOpened_data();
    void portThatCannotBeOpened();

private:
    QTemporaryDir m_dir;
};

void TestCtlLine::initTestCase()
{
    // The port assignments below go to a settings store of this run alone,
    // also when the test is started by hand outside ctest.
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
}

void TestCtlLine::sendThenReadGivesBackTheFile()
{
    // One zone goes out, then the whole mixer is read back: zone 3 of the
    // file comes back, and the read equals what the mixer holds.
    const QString mixerState = m_dir.filePath(QStringLiteral("mixer.qvx"));
    SimulatorProcess sim(QStringList{"--save", mixerState});
    const QString device = sim.Device();
    QVERIFY(!device.isEmpty());

    const QString sendLog = m_dir.filePath(QStringLiteral("send.log"));
    const CtlRun send = RunCtl({"send", Data("sample.qvx"), "--port", device, "--only", "zone", "3", "--log", sendLog});
    QVERIFY2(send.ExitCode == 0, send.Err.constData());
    QVERIFY(send.Err.isEmpty());  // no progress when stderr is no terminal

    DeviceConfig file;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), file));
    QByteArrayList exported;
    QVERIFY(CommandExport::RecordSendAll(file, exported));
    const QByteArray log = ReadBytes(sendLog);
    int zone3 = 0;
    for (const QByteArray &command : std::as_const(exported)) {
        const bool ours = command.startsWith("<Z3");
        zone3 += ours;
        QCOMPARE(log.contains(command + '\n'), ours);
    }
    QVERIFY(zone3 > 20);

    const QString readBack = m_dir.filePath(QStringLiteral("read.qvx"));
    const CtlRun read = RunCtl({"read", "--port", device, "-o", readBack});
    QVERIFY2(read.ExitCode == 0, read.Err.constData());
    DeviceConfig back;
    QVERIFY(OpenConfigFile(readBack, back));
    QCOMPARE(back.Outputs[2], file.Outputs[2]);
    QCOMPARE(back.Eq[2], file.Eq[2]);
    QCOMPARE(back.Outputs[0].Name, QByteArray("Zone 1"));

    sim.Stop();
    DeviceConfig mixer;
    QVERIFY(OpenConfigFile(mixerState, mixer));
    QCOMPARE(back, mixer);
}

void TestCtlLine::silentMixer()
{
    SimulatorProcess sim(QStringList{"--silent"});
    const QString device = sim.Device();
    QVERIFY(!device.isEmpty());

    const QString fresh = m_dir.filePath(QStringLiteral("fresh.qvx"));
    const CtlRun run = RunCtl({"read", "--port", device, "-o", fresh});
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Err.contains("Cannot receive version."), run.Err.constData());
    QVERIFY2(run.Err.contains(device.toLocal8Bit()), run.Err.constData());
    QVERIFY(!QFile::exists(fresh));

    // A send into a line where nothing answers is not reported as done.
    const CtlRun send = RunCtl({"send", Data("sample.qvx"), "--port", device, "--only", "input", "1"});
    QCOMPARE(send.ExitCode, 1);
    QVERIFY2(send.Err.contains("The mixer did not answer any of the 2 commands."), send.Err.constData());

    // An older file of that name stays as it was.
    const QString kept = m_dir.filePath(QStringLiteral("kept.qvx"));
    QVERIFY(QFile::copy(Data("sample.qvx"), kept));
    QCOMPARE(RunCtl({"read", "--port", device, "-o", kept}).ExitCode, 1);
    QCOMPARE(ReadBytes(kept), ReadBytes(Data("sample.qvx")));
}

void TestCtlLine::interruptedReadWritesNothing()
{
    SimulatorProcess sim(QStringList{});
    const QString device = sim.Device();
    QVERIFY(!device.isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("interrupted.qvx"));
    const QString log = m_dir.filePath(QStringLiteral("interrupted.log"));
    QProcess read;
    read.start(QStringLiteral(QVR1CTL), {"read", "--port", device, "-o", out, "--log", log});
    QVERIFY(read.waitForStarted());
    // Ctrl-C once the zones are being read.
    QTRY_VERIFY_WITH_TIMEOUT(ReadBytes(log).contains("<Z1"), 10000);
    ::kill(static_cast<pid_t>(read.processId()), SIGINT);
    QVERIFY(read.waitForFinished(10000));
    QCOMPARE(read.exitStatus(), QProcess::NormalExit);
    QCOMPARE(read.exitCode(), 1);
    const QByteArray err = read.readAllStandardError();
    QVERIFY2(err.contains("cancelled"), err.constData());
    QVERIFY(!QFile::exists(out));
    // It stopped after the exchange under way, long before the end.
    QVERIFY(!ReadBytes(log).contains("<Z3"));
}

void TestCtlLine::singleCommands_data()
{
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<bool>("throughCom");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("version") << "version" << false << QByteArray("1.05\n") << QByteArray("<SY,VQ/>\n");
    QTest::newRow("version on COM2") << "version" << true << QByteArray("1.05\n") << QByteArray("<SY,VQ/>\n");
    QTest::newRow("set-defaults") << "set-defaults" << false << QByteArray() << QByteArray("<SY,SD/>\n");
    QTest::newRow("reset") << "reset" << true << QByteArray() << QByteArray("<SY,R/>\n");
}

void TestCtlLine::singleCommands()
{
    QFETCH(QString, subcommand);
    QFETCH(bool, throughCom);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, logged);
    SimulatorProcess sim(QStringList{});
    const QString device = sim.Device();
    QVERIFY(!device.isEmpty());
    QString port = device;
    if (throughCom) {
        AssignPort(QStringLiteral("COM2"), device);
        port = QStringLiteral("COM2");
    }
    const QString log = m_dir.filePath(subcommand + QStringLiteral(".log"));
    const CtlRun run = RunCtl({subcommand, "--port", port, "--log", log});
    QVERIFY2(run.ExitCode == 0, run.Err.constData());
    QCOMPARE(run.Out, out);
    // The command first, then the mixer's reply on a line of its own.
    const QByteArray text = ReadBytes(log);
    QVERIFY2(text.startsWith(logged), text.constData());
    QVERIFY2(text.size() > logged.size(), text.constData());
}

void TestCtlLine::key_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("sent");
    QTest::newRow("accepted") << QByteArray("5768\n1234\r\n1234") << 0 << QStringList{} << true;
    QTest::newRow("short old key, others fine") << QByteArray("576\n1234\n1234\n") << 1
                                                << QStringList{"Old Key invalid!"} << false;
    QTest::newRow("all three wrong") << QByteArray("5769\n1230\n1234\n") << 1
                                     << QStringList{"Old Key invalid!", "New Key invalid!", "Do not match."} << false;
    QTest::newRow("repeat differs") << QByteArray("5768\n1234\n1235\n") << 1
                                    << QStringList{"New key and Repeat New \n Do not match."} << false;
    QTest::newRow("input ends early") << QByteArray("5768\n1234\n") << 1 << QStringList{"The input ended"} << false;
}

void TestCtlLine::key()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    QFETCH(bool, sent);
    SimulatorProcess sim(QStringList{"--trace"});
    const QString device = sim.Device();
    QVERIFY(!device.isEmpty());
    const QString log = m_dir.filePath(QStringLiteral("key.log"));
    const CtlRun run = RunCtl({"key", "--port", device, "--log", log}, input);
    QCOMPARE(run.ExitCode, exitCode);
    for (const QString &message : messages)
        QVERIFY2(run.Err.contains(message.toLocal8Bit()), run.Err.constData());
    sim.Stop();
    const QByteArray trace = sim.StandardError();
    const QByteArray text = ReadBytes(log);
    // The mixer gets the digits; the log never shows them.
    QCOMPARE(trace.contains("<SY,K57681234/>"), sent);
    QCOMPARE(text.startsWith("<SY,K********/>\n"), sent);
    QVERIFY(!text.contains("5768"));
    QVERIFY(!run.Err.contains("5768") && !run.Out.contains("5768"));
}

void TestCtlLine::onATerminal()
{
    SimulatorProcess sim(QStringList{"--trace"});
    const QString device = sim.Device();
    QVERIFY(!device.isEmpty());

    // Keys typed at the prompts are not echoed.
    Terminal keyboard;
    QVERIFY(keyboard.IsOpen());
    QProcess key;
    key.setStandardInputFile(keyboard.SlavePath());
    key.setStandardErrorFile(keyboard.SlavePath());
    key.start(QStringLiteral(QVR1CTL), {"key", "--port", device});
    QVERIFY(key.waitForStarted());
    QVERIFY2(keyboard.WaitFor("Old key: "), keyboard.Screen().constData());
    keyboard.Type("5768\n");
    QVERIFY2(keyboard.WaitFor("New key: "), keyboard.Screen().constData());
    keyboard.Type("1234\n");
    QVERIFY2(keyboard.WaitFor("Repeat new key: "), keyboard.Screen().constData());
    keyboard.Type("1234\n");
    QVERIFY(key.waitForFinished(10000));
    QCOMPARE(key.exitCode(), 0);
    keyboard.WaitFor("never shown", 200);
    QVERIFY2(!keyboard.Screen().contains("5768") && !keyboard.Screen().contains("1234"),
             keyboard.Screen().constData());

    // Progress shows where someone watches.
    Terminal screen;
    QVERIFY(screen.IsOpen());
    QProcess send;
    send.setStandardErrorFile(screen.SlavePath());
    send.start(QStringLiteral(QVR1CTL), {"send", Data("sample.qvx"), "--port", device, "--only", "input", "2"});
    QVERIFY(send.waitForFinished(10000));
    QCOMPARE(send.exitCode(), 0);
    QVERIFY2(screen.WaitFor("Sending: 2 of 2 commands, 0:00 left"), screen.Screen().constData());
    QVERIFY(screen.Screen().contains("Sending: 0 of 2 commands, "));

    sim.Stop();
    const QByteArray trace = sim.StandardError();
    QVERIFY(trace.contains("<SY,K57681234/>"));
    QVERIFY(trace.contains("<L2,G+12/>"));
}

void TestCtlLine::portThatCannotBeOpened_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString missing = QStringLiteral("/dev/qvr1-no-such-line");
    QTest::newRow("device path") << QStringList{"send", Data("sample.qvx"), "--port", missing}
                                 << "Cannot connect on /dev/qvr1-no-such-line: ";
    QTest::newRow("COM3") << QStringList{"read", "--port", "COM3", "-o", m_dir.filePath(QStringLiteral("no.qvx"))}
                          << "Cannot connect on COM3 (/dev/qvr1-no-such-line): ";
    QTest::newRow("not a serial line") << QStringList{"version", "--port", Data("sample.qvx")}
                                       << "Cannot connect on ";
}

void TestCtlLine::portThatCannotBeOpened()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    AssignPort(QStringLiteral("COM3"), QStringLiteral("/dev/qvr1-no-such-line"));
    const CtlRun run = RunCtl(arguments);
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Err.contains(message.toLocal8Bit()), run.Err.constData());
    // The reason follows the port.
    QVERIFY2(run.Err.trimmed().size() > message.size() + 10, run.Err.constData());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("no.qvx"))));
}

QTEST_GUILESS_MAIN(TestCtlLine)
#include "tst_ctlline.moc"
