#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "Backups.h"
#include "Choices.h"
#include "Clock.h"
#include "CommandExport.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "CtlArguments.h"
#include "CtlProcess.h"
#include "CtlRunner.h"
#include "FaultyMixers.h"
#include "MixerSimulator.h"
#include "PortNames.h"
#include "PortProbe.h"
#include "PullablePort.h"
#include "ReadBack.h"
#include "ScriptedPort.h"
#include "Secrets.h"
#include "SimulatorLine.h"
#include "TestFiles.h"
#include "Transfers.h"

// qvr1ctl's subcommands that talk to the mixer, run in this process as
// main() runs them but on the simulated mixer in virtual time, so a whole
// read-back takes milliseconds. What only the real serial line can show is
// tested over a pseudo-terminal in tst_ctlpty.

namespace {

QString Data(const char *name)
{
    return QStringLiteral(QVR1_CTL_DATA "/") + QLatin1String(name);
}

// What the tool is told its port is; the simulated line does not care.
const QString SimPort = QStringLiteral("/dev/qvr1-sim");

// The line qvr1ctl opens: the simulated mixer, with a look at every write.
class TappedLine final : public LinePort
{
public:
    TappedLine(MixerSimulator &mixer, Clock &clock, const std::function<void(const QByteArray &)> &onWrite)
        : m_line(mixer, clock)
        , m_onWrite(onWrite)
    {
    }

    bool Open(int port) override { return m_line.Open(port); }
    void Close() override { m_line.Close(); }
    bool IsOpen() const override { return m_line.IsOpen(); }
    qint64 Write(const QByteArray &bytes) override
    {
        if (m_onWrite)
            m_onWrite(bytes);
        return m_line.Write(bytes);
    }
    QByteArray Read() override { return m_line.Read(); }
    QByteArray ReadUntil(const ReplyEnded &ended) override { return m_line.ReadUntil(ended); }
    QString Name() const override { return SimPort; }

private:
    SimulatorLine m_line;
    const std::function<void(const QByteArray &)> &m_onWrite;
};

// A simulated mixer on the end of qvr1ctl's line, in virtual time, through
// a cable that can be pulled out.
struct Mixer
{
    MixerSimulator Simulator;
    VirtualClock Time;
    std::function<void(const QByteArray &)> OnWrite;
    PullablePort *Cable = nullptr; // of the line opened last, owned by the run

    CtlEnvironment Environment()
    {
        CtlEnvironment environment;
        environment.OpenPort = [this](const QString &, QString *) -> std::unique_ptr<LinePort> {
            auto cable = std::make_unique<PullablePort>(std::make_unique<TappedLine>(Simulator, Time, OnWrite));
            Cable = cable.get();
            return cable;
        };
        environment.LineClock = &Time;
        return environment;
    }

    // Every byte the mixer got.
    QByteArray Received() const
    {
        QByteArray bytes;
        for (const MixerSimulator::Arrival &arrival : Simulator.Arrivals())
            bytes += arrival.Bytes;
        return bytes;
    }
};

// Mixers on named devices, in virtual time, as `--port auto` finds them;
// any other device does not open.
struct Mixers
{
    VirtualClock Time;
    std::map<QString, std::unique_ptr<MixerSimulator>> On;
    QList<PortProbe::SystemPort> System;

    MixerSimulator &Add(const QString &device, const QByteArray &version)
    {
        SimulatorOptions options;
        options.Silent = version.isEmpty();
        auto &mixer = On[device] = std::make_unique<MixerSimulator>(options);
        if (!version.isEmpty())
            mixer->SetVersion(version);
        return *mixer;
    }

    CtlEnvironment Environment()
    {
        CtlEnvironment environment;
        environment.OpenPort = [this](const QString &device, QString *error) -> std::unique_ptr<LinePort> {
            const auto mixer = On.find(device);
            if (mixer == On.end()) {
                *error = QStringLiteral("No such file or directory");
                return nullptr;
            }
            return std::make_unique<SimulatorLine>(*mixer->second, Time);
        };
        environment.LineClock = &Time;
        environment.SystemPorts = [this] { return System; };
        return environment;
    }
};

// A terminal for the tool: its slave is what the tool gets as stdin and
// stderr, the master is the installer's side of the screen and keyboard.
class Terminal
{
public:
    Terminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && (grantpt(m_master) != 0 || unlockpt(m_master) != 0))
            Close();
        if (m_master >= 0)
            m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~Terminal()
    {
        Close();
        if (m_slave >= 0)
            ::close(m_slave);
    }

    bool IsOpen() const { return m_master >= 0 && m_slave >= 0; }
    int Slave() const { return m_slave; }
    // Hanging up ends a read the tool is blocked in.
    void Close()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // Reads what the screen shows until `text` has appeared or the deadline.
    bool WaitFor(const QByteArray &text)
    {
        const QDeadlineTimer deadline(10000);
        while (!m_screen.contains(text)) {
            if (m_master < 0 || deadline.hasExpired())
                return false;
            pollfd fd{m_master, POLLIN, 0};
            if (::poll(&fd, 1, int(deadline.remainingTime())) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            m_screen.append(buffer, n);
        }
        return true;
    }
    // Everything the tool has written so far, up to a mark put after it.
    bool WaitForAll()
    {
        const QByteArray mark = "[mark " + QByteArray::number(++m_marks) + ']';
        return ::write(m_slave, mark.constData(), size_t(mark.size())) == mark.size() && WaitFor(mark);
    }
    void Type(const QByteArray &keys)
    {
        if (::write(m_master, keys.constData(), size_t(keys.size())) != keys.size())
            Close();
    }
    const QByteArray &Screen() const { return m_screen; }

private:
    int m_master = -1;
    int m_slave = -1;
    int m_marks = 0;
    QByteArray m_screen;
};

} // namespace

Q_DECLARE_METATYPE(SimulatorOptions)

class TestCtlLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sendThenReadGivesBackTheFile();
    void fastLineGivesTheSameFile();
    void silentMixer();
    void interruptedReadWritesNothing();
    void earlyMixerIsOnlyRead();
    void outcome_data();
    void outcome();
    void singleCommands_data();
    void singleCommands();
    void key_data();
    void key();
    void refusedKeyEchoIsMasked();
    void onATerminal();
    void progressOnAPipe();
    void quietAndVerbose();
    void portThatCannotBeOpened_data();
    void portThatCannotBeOpened();
    void portAuto_data();
    void portAuto();
    void sendChangesFrom();
    void syncSendsWhatDiffers();
    void onlyOnePart_data();
    void onlyOnePart();
    void syncConfirmsByReading_data();
    void syncConfirmsByReading();
    void verify_data();
    void verify();
    void queriesRefused();
    void repliesDropped_data();
    void repliesDropped();
    void lateRefusal();
    void nameOfNineCharacters();
    void lineLost_data();
    void lineLost();
    void backupThatCannotBeWritten();

private:
    // sample.qvx with zone 3's level and group 1's members changed, saved.
    QString EditedSample(DeviceConfig &edited);

    QTemporaryDir m_dir;
};

void TestCtlLine::initTestCase()
{
    // The port assignments below go to a settings store of this run alone,
    // also when the test is started by hand outside ctest.
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    // And the backups of every read to a data folder of its own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

void TestCtlLine::sendThenReadGivesBackTheFile()
{
    // One zone goes out, then the whole mixer is read back: zone 3 of the
    // file comes back, and the read equals what the mixer holds.
    Mixer mixer;
    DeviceConfig file;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), file));

    const QString sendLog = m_dir.filePath(QStringLiteral("send.log"));
    const CtlRun send = RunHere(
        {"send", Data("sample.qvx"), "--port", SimPort, "--only", "zone", "3", "--log", sendLog}, mixer.Environment());
    QVERIFY2(send.ExitCode == 0, send.Err.constData());
    QVERIFY(send.Err.isEmpty()); // no progress when stderr is no terminal
    // The pauses were taken on the clock it was given.
    const Transfers::TransferPlan plan =
        Transfers::Plan([&file](CommandChannel &c) { return Transfers::SendOutput(c, file, 2); });
    QCOMPARE(mixer.Time.NowMs(), plan.BudgetMs);

    QByteArrayList exported;
    QVERIFY(CommandExport::RecordSendAll(file, exported));
    const QByteArray log = ReadBytes(sendLog);
    int zone3 = 0;
    for (const QByteArray &command : std::as_const(exported)) {
        const bool ours = command.startsWith("<Z3");
        zone3 += ours;
        QCOMPARE(log.contains(command + '\n'), ours);
    }
    QCOMPARE(zone3, plan.Commands);
    QCOMPARE(mixer.Simulator.FramesReceived(), plan.Commands);

    const QString readBack = m_dir.filePath(QStringLiteral("read.qvx"));
    const CtlRun read = RunHere({"read", "--port", SimPort, "-o", readBack}, mixer.Environment());
    QVERIFY2(read.ExitCode == 0, read.Err.constData());
    QVERIFY(read.Err.isEmpty());
    DeviceConfig back;
    QVERIFY(OpenConfigFile(readBack, back));
    QCOMPARE(back.Outputs[2], file.Outputs[2]);
    QCOMPARE(back.Eq[2], file.Eq[2]);
    QCOMPARE(back.Outputs[0].Name, QByteArray("Zone 1"));
    // The file keeps no version.
    back.System.DeviceVersion = mixer.Simulator.Version();
    QCOMPARE(back, mixer.Simulator.Config());
}

void TestCtlLine::fastLineGivesTheSameFile()
{
    Mixer mixer;
    DeviceConfig file;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), file));

    // A send on the fast line takes the fast line's plan, reads and all.
    const CtlRun send = RunHere({"send", Data("sample.qvx"), "--port", SimPort, "--fast"}, mixer.Environment());
    QVERIFY2(send.ExitCode == 0, send.Err.constData());
    const Transfers::TransferPlan fastPlan =
        Transfers::Plan([&file](CommandChannel &c) { return Transfers::SendAll(c, file); }, true);
    QCOMPARE(mixer.Time.NowMs(), fastPlan.BudgetMs);
    QCOMPARE(mixer.Simulator.FramesReceived(), fastPlan.Commands);

    const QString described = m_dir.filePath(QStringLiteral("described.qvx"));
    const QString fast = m_dir.filePath(QStringLiteral("fast.qvx"));
    // The window's choice for COM1 is not qvr1ctl's: without --fast the
    // line is the described one.
    SetPortFastLine(1, true);
    const qint64 start = mixer.Time.NowMs();
    const CtlRun read = RunHere({"read", "--port", "COM1", "-o", described}, mixer.Environment());
    SetPortFastLine(1, false);
    QVERIFY2(read.ExitCode == 0, read.Err.constData());
    const qint64 describedMs = mixer.Time.NowMs() - start;
    // Before the subcommand as after it.
    const CtlRun readFast = RunHere({"--fast", "read", "--port", SimPort, "-o", fast}, mixer.Environment());
    QVERIFY2(readFast.ExitCode == 0, readFast.Err.constData());
    const qint64 fastMs = mixer.Time.NowMs() - start - describedMs;
    QCOMPARE(ReadBytes(fast), ReadBytes(described));
    // Every query's read ended with its reply, none waited its 100 ms.
    const int queries = ReadBack::ExpectedCommandCount(MixerSimulator::DefaultVersion);
    QCOMPARE(fastMs, describedMs - queries * LinePort::ReadTimeoutMs);
}

void TestCtlLine::silentMixer()
{
    Mixer mixer;
    mixer.Simulator.Options().Silent = true;

    const QString fresh = m_dir.filePath(QStringLiteral("fresh.qvx"));
    const CtlRun run = RunHere({"read", "--port", SimPort, "-o", fresh}, mixer.Environment());
    QCOMPARE(run.ExitCode, 3);
    QVERIFY2(run.Err.contains("qvr1ctl: /dev/qvr1-sim: Cannot receive version. Check connection\n"),
             run.Err.constData());
    QVERIFY(!QFile::exists(fresh));

    // A send into a line where nothing answers is not reported as done.
    const CtlRun send =
        RunHere({"send", Data("sample.qvx"), "--port", SimPort, "--only", "input", "1"}, mixer.Environment());
    QCOMPARE(send.ExitCode, 3);
    QCOMPARE(send.Err, QByteArray("qvr1ctl: /dev/qvr1-sim: The QVR-1 did not answer any of the 2 commands. Check the "
                                  "port and the cable.\n"));

    // An older file of that name stays as it was.
    const QString kept = m_dir.filePath(QStringLiteral("kept.qvx"));
    QVERIFY(QFile::copy(Data("sample.qvx"), kept));
    QCOMPARE(RunHere({"read", "--port", SimPort, "-o", kept}, mixer.Environment()).ExitCode, 3);
    QCOMPARE(ReadBytes(kept), ReadBytes(Data("sample.qvx")));
}

void TestCtlLine::interruptedReadWritesNothing()
{
    Mixer mixer;
    // Ctrl-C once the zones are being read, through the tool's own handler.
    bool interrupted = false;
    mixer.OnWrite = [&interrupted](const QByteArray &bytes) {
        if (!interrupted && bytes.startsWith("<Z1")) {
            interrupted = true;
            std::raise(SIGINT);
        }
    };
    const QString out = m_dir.filePath(QStringLiteral("interrupted.qvx"));
    const QString log = m_dir.filePath(QStringLiteral("interrupted.log"));
    const CtlRun read = RunHere({"read", "--port", SimPort, "-o", out, "--log", log}, mixer.Environment());
    QVERIFY(interrupted);
    QCOMPARE(read.ExitCode, 130);
    QVERIFY2(read.Err.contains("Reading was cancelled."), read.Err.constData());
    QVERIFY(!QFile::exists(out));
    // It stopped after the exchange under way: the version, then one query.
    QCOMPARE(mixer.Simulator.FramesReceived(), 2);
    QVERIFY(ReadBytes(log).startsWith("<SY,VQ/>\n"));
    QVERIFY(!ReadBytes(log).contains("<Z1.MU"));
}

// An early mixer cannot report its paging mic attenuation. A read must not
// hand it the default in its place: the mixer keeps its own, the file holds
// the default, and the tool says so.
void TestCtlLine::earlyMixerIsOnlyRead()
{
    Mixer mixer;
    mixer.Simulator.SetVersion("1.04");
    DeviceConfig held;
    held.System.PMPriorityAttenuation = 20;
    held.System.PMPriorityHold = 7;
    mixer.Simulator.SetConfig(held);

    const QString out = m_dir.filePath(QStringLiteral("early.qvx"));
    const CtlRun read = RunHere({"read", "--port", SimPort, "-o", out}, mixer.Environment());
    QVERIFY2(read.ExitCode == 0, read.Err.constData());
    QCOMPARE(read.Err, "qvr1ctl: /dev/qvr1-sim: The QVR-1 (version 1.04) is an early mixer: it cannot report its "
                       "paging mic priority attenuation, so "
                           + out.toLocal8Bit() + " holds the default, -3 dB.\n");
    QCOMPARE(mixer.Simulator.FramesReceived(), ReadBack::ExpectedCommandCount("1.04", ReadBack::ReadOptions{false}));
    QVERIFY(mixer.Received().contains("<PM,AQ/>"));
    QVERIFY(!QString::fromLatin1(mixer.Received()).contains(QRegularExpression(QStringLiteral("<PM,A\\d"))));
    QCOMPARE(mixer.Simulator.Config().System.PMPriorityAttenuation, 20);

    DeviceConfig file;
    QVERIFY(OpenConfigFile(out, file));
    QCOMPARE(file.System.PMPriorityAttenuation, DeviceConfig().System.PMPriorityAttenuation);
    QCOMPARE(file.System.PMPriorityHold, 7);
}

// How a send or a single command ended, on a simulated mixer with its
// faults: the words on the standard output and exit status 0 only when the
// mixer answered every command; otherwise what went wrong on the standard
// error, and a status that says what it was. Where several apply, a refusal
// counts before commands without an answer.
void TestCtlLine::outcome_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<QByteArray>("interruptAt"); // Ctrl-C once a write starts so
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QStringList zone3{"send", Data("sample.qvx"), "--port", SimPort, "--only", "zone", "3"};
    const QStringList all{"send", Data("sample.qvx"), "--port", SimPort};
    const QStringList setDefaults{"set-defaults", "--port", SimPort};
    const QStringList version{"version", "--port", SimPort};
    const QByteArray at = "qvr1ctl: /dev/qvr1-sim: ";
    const SimulatorOptions refusing = FaultyMixers::Refusing({"Z3.MU,L", "Z3.M1"});
    const SimulatorOptions silent = FaultyMixers::Silent();
    const SimulatorOptions dropping = FaultyMixers::Dropping(10);
    const SimulatorOptions refusingAndDropping = FaultyMixers::Refusing({"Z3.MU,L", "Z3.M1"}, 10);
    const SimulatorOptions cut = FaultyMixers::Cutting(6);
    SimulatorOptions longRefusals;
    longRefusals.LongRefusals = true;
    longRefusals.RefusePrefixes = {"Z3.MU,S", "SY,SD"};
    const SimulatorOptions refusingAll = FaultyMixers::Refusing({""});

    QTest::newRow("all answered") << zone3 << SimulatorOptions() << QByteArray() << 0
                                  << QByteArray("Zone 3 sent: 27 commands, all answered.\n") << QByteArray();
    QTest::newRow("some unanswered") << zone3 << dropping << QByteArray() << 3 << QByteArray()
                                     << at
                                            + "Zone 3 sent: 27 commands, 2 of 27 got no answer. No answer came for 2 "
                                              "settings: Zone 3: Mic priority 1, Line input 7.\n";
    QTest::newRow("refused") << zone3 << refusing << QByteArray() << 1 << QByteArray()
                             << at
                                    + "The QVR-1 refused 3 settings (3 of 27 commands): Zone 3: Level, Mic input 1, "
                                      "Mic priority 1.\n";
    QTest::newRow("refused and unanswered") << zone3 << refusingAndDropping << QByteArray() << 1 << QByteArray()
                                            << at
                                                   + "The QVR-1 refused 2 settings (2 of 27 commands): Zone 3: Level, "
                                                     "Mic input 1. No answer came for 2 settings: Zone 3: Mic priority "
                                                     "1, Line input 7.\n";
    QTest::newRow("refusal past the first read") << zone3 << longRefusals << QByteArray() << 1 << QByteArray()
                                                 << at
                                                        + "The QVR-1 refused 1 setting (1 of 27 commands): Zone 3: "
                                                          "Source.\n";
    QTest::newRow("none answered")
        << zone3 << silent << QByteArray() << 3 << QByteArray()
        << at + "The QVR-1 did not answer any of the 27 commands. Check the port and the cable.\n";
    QTest::newRow("answers cut short")
        << zone3 << cut << QByteArray() << 3 << QByteArray()
        << at
               + "The QVR-1 answered none of the 27 commands with a reply that could be read. Check the port, the cable "
                 "and the line's settings (9600 baud, 8 data bits, no parity, 1 stop bit).\n";
    QTest::newRow("cancelled")
        << all << SimulatorOptions() << QByteArray("<Z2") << 130 << QByteArray()
        << at
               + "Send All was cancelled after 29 of 346 commands: zone 1 was sent, zone 2 in part, "
                 "the rest not.\n";
    QTest::newRow("set-defaults unanswered")
        << setDefaults << silent << QByteArray() << 3 << QByteArray()
        << at + "Set Defaults: the QVR-1 did not answer. Check the port and the cable.\n";
    QTest::newRow("set-defaults refused") << setDefaults << longRefusals << QByteArray() << 1 << QByteArray()
                                          << at + "Set Defaults: the QVR-1 refused <SY,SD/>.\n";
    QTest::newRow("version unanswered") << version << silent << QByteArray() << 3 << QByteArray()
                                        << at + "Cannot receive version. Check connection\n";
    QTest::newRow("version refused") << version << refusingAll << QByteArray() << 1 << QByteArray()
                                     << at + "Cannot receive version. Check connection\n";
    QTest::newRow("version cut short") << version << cut << QByteArray() << 3 << QByteArray()
                                       << at + "Cannot receive version. Check connection\n";

    // One changed setting is one command, and is counted so.
    DeviceConfig oneChange;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), oneChange));
    oneChange.Outputs[2].Level = 20;
    const QString oneChangeFile = m_dir.filePath(QStringLiteral("one-change.qvx"));
    QVERIFY(SaveConfigFile(oneChangeFile, oneChange));
    const QStringList one{"send", oneChangeFile, "--changes-from", Data("sample.qvx"), "--port", SimPort};
    SimulatorOptions levelRefused;
    levelRefused.RefusePrefixes = {"Z3.MU,L"};
    QTest::newRow("one command refused") << one << levelRefused << QByteArray() << 1 << QByteArray()
                                         << at + "The QVR-1 refused 1 setting (1 of 1 command): Zone 3: Level.\n";
    QTest::newRow("one command unanswered")
        << one << silent << QByteArray() << 3 << QByteArray()
        << at + "The QVR-1 did not answer the 1 command. Check the port and the cable.\n";
}

void TestCtlLine::outcome()
{
    QFETCH(QStringList, arguments);
    QFETCH(SimulatorOptions, options);
    QFETCH(QByteArray, interruptAt);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    Mixer mixer;
    mixer.Simulator.Options() = options;
    bool interrupted = false;
    if (!interruptAt.isEmpty()) {
        mixer.OnWrite = [&](const QByteArray &bytes) {
            if (!interrupted && bytes.startsWith(interruptAt)) {
                interrupted = true;
                std::raise(SIGINT);
            }
        };
    }
    const CtlRun run = RunHere(arguments, mixer.Environment());
    QCOMPARE(run.ExitCode, exitCode);
    QCOMPARE(run.Out, out);
    QCOMPARE(run.Err, err);
    QCOMPARE(interrupted, !interruptAt.isEmpty());
}

void TestCtlLine::singleCommands_data()
{
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("version") << "version" << QByteArray("1.05\n") << QByteArray("<SY,VQ/>\n<sy,vq");
    QTest::newRow("set-defaults") << "set-defaults" << QByteArray("Set Defaults: the QVR-1 answered.\n")
                                  << QByteArray("<SY,SD/>\n<sy,sd/>\n");
    QTest::newRow("reset") << "reset" << QByteArray("Reset QVR1: the QVR-1 answered.\n")
                           << QByteArray("<SY,R/>\n<sy,r/>\n");
}

void TestCtlLine::singleCommands()
{
    QFETCH(QString, subcommand);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, logged);
    Mixer mixer;
    const QString log = m_dir.filePath(subcommand + QStringLiteral(".log"));
    const CtlRun run = RunHere({subcommand, "--port", SimPort, "--log", log}, mixer.Environment());
    QVERIFY2(run.ExitCode == 0, run.Err.constData());
    QCOMPARE(run.Out, out);
    // The command first, then the mixer's reply on a line of its own.
    const QByteArray text = ReadBytes(log);
    QVERIFY2(text.startsWith(logged), text.constData());
    QCOMPARE(mixer.Simulator.FramesReceived(), 1);
}

void TestCtlLine::key_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("keyAfter");
    QTest::newRow("accepted") << QByteArray("5768\n1234\r\n1234") << 0 << QStringList{} << QByteArray("<SY,K57681234/>")
                              << QByteArray("1234");
    QTest::newRow("short old key, others fine")
        << QByteArray("576\n1234\n1234\n") << 2 << QStringList{"Old Key invalid!"} << QByteArray()
        << QByteArray("5768");
    QTest::newRow("all three wrong") << QByteArray("5769\n1230\n1234\n") << 2
                                     << QStringList{"Old Key invalid!", "New Key invalid!", "Do not match."}
                                     << QByteArray() << QByteArray("5768");
    QTest::newRow("repeat differs") << QByteArray("5768\n1234\n1235\n") << 2
                                    << QStringList{"New key and Repeat New \n Do not match."} << QByteArray()
                                    << QByteArray("5768");
    QTest::newRow("input ends early") << QByteArray("5768\n1234\n") << 2 << QStringList{"The input ended"}
                                      << QByteArray() << QByteArray("5768");
    QTest::newRow("mixer refuses the old key")
        << QByteArray("1111\n1234\n1234\n") << 1
        << QStringList{"qvr1ctl: /dev/qvr1-sim: The QVR-1 refused the installer key change. <sy,k!/>\n"}
        << QByteArray("<SY,K11111234/>") << QByteArray("5768");
}

void TestCtlLine::key()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, keyAfter);
    Mixer mixer;
    const QString log = m_dir.filePath(QStringLiteral("key.log"));
    const CtlRun run = RunHere({"key", "--port", SimPort, "--log", log}, mixer.Environment(), input);
    QCOMPARE(run.ExitCode, exitCode);
    for (const QString &message : messages)
        QVERIFY2(run.Err.contains(message.toLocal8Bit()), run.Err.constData());

    // The mixer gets the digits; the log never shows them, nor the messages.
    QCOMPARE(mixer.Received(), sent);
    QCOMPARE(mixer.Simulator.InstallerKey(), keyAfter);
    const QByteArray text = ReadBytes(log);
    QCOMPARE(text.startsWith("<SY,K********/>\n"), !sent.isEmpty());
    for (const QByteArray &line : input.split('\n')) {
        const QByteArray typed = line.trimmed();
        if (typed.size() < 3)
            continue;
        QVERIFY2(!text.contains(typed) && !run.Err.contains(typed) && !run.Out.contains(typed), typed.constData());
    }
}

// A mixer that answers a refused key change with the command itself: the
// tool fails and shows the reply, but neither it nor the log shows a digit.
void TestCtlLine::refusedKeyEchoIsMasked()
{
    VirtualClock clock;
    CtlEnvironment environment;
    QByteArrayList commands;
    environment.OpenPort = [&](const QString &, QString *) -> std::unique_ptr<LinePort> {
        auto port = std::make_unique<ScriptedPort>(clock);
        port->Responder = [&commands](const QByteArray &command) {
            commands << command;
            return QByteArray("<!ERR SY,K11111234/>");
        };
        return port;
    };
    environment.LineClock = &clock;
    const QString log = m_dir.filePath(QStringLiteral("echo.log"));
    const CtlRun run = RunHere({"key", "--port", SimPort, "--log", log}, environment, "1111\n1234\n1234\n");
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(commands, QByteArrayList{"<SY,K11111234/>"});
    QCOMPARE(run.Err, QByteArray("qvr1ctl: /dev/qvr1-sim: The QVR-1 refused the installer key change. "
                                 "<!ERR SY,K********/>\n"));
    QCOMPARE(ReadBytes(log), QByteArray("<SY,K********/>\n<!ERR SY,K********/>\n"));
}

namespace {

// A stream that notes the line's virtual time of every write, so a test
// sees when each line of progress went out.
struct TimedStream
{
    Clock *LineClock = nullptr;
    QList<std::pair<qint64, QByteArray>> Writes;

    static ssize_t Write(void *cookie, const char *data, size_t size)
    {
        auto *self = static_cast<TimedStream *>(cookie);
        self->Writes.append({self->LineClock->NowMs(), QByteArray(data, qsizetype(size))});
        return ssize_t(size);
    }

    std::FILE *Open()
    {
        cookie_io_functions_t functions{};
        functions.write = &TimedStream::Write;
        std::FILE *stream = ::fopencookie(this, "w", functions);
        if (stream)
            std::setvbuf(stream, nullptr, _IONBF, 0);
        return stream;
    }
};

} // namespace

// On a pipe --progress gives the progress as lines of their own, at most
// one a second of the line's time, and enough of them to follow a send.
void TestCtlLine::progressOnAPipe()
{
    Mixer mixer;
    TimedStream err;
    err.LineClock = &mixer.Time;
    CtlEnvironment environment = mixer.Environment();
    environment.Err = err.Open();
    QVERIFY(environment.Err);
    environment.Out = std::tmpfile();
    const qint64 startMs = mixer.Time.NowMs();
    const int status = CtlRunner::Run({"send", Data("sample.qvx"), "--port", SimPort, "--progress"}, environment);
    std::fclose(environment.Err);
    std::fclose(environment.Out);
    QCOMPARE(status, 0);
    const qint64 tookMs = mixer.Time.NowMs() - startMs;

    static const QRegularExpression shape(QStringLiteral("^Sending: (\\d+) of (\\d+) commands, \\d+:\\d\\d left\n$"));
    // A line of its own closes them: the send ended, and how long it took.
    QVERIFY(!err.Writes.isEmpty());
    const QByteArray closing = err.Writes.takeLast().second;
    static const QRegularExpression closed(QStringLiteral("^Sending: (\\d+) of \\1 commands, done in \\d+:\\d\\d\n$"));
    QVERIFY2(closed.match(QString::fromLatin1(closing)).hasMatch(), closing.constData());
    QList<qint64> at;
    int lastDone = -1;
    for (const auto &[ms, bytes] : std::as_const(err.Writes)) {
        const QRegularExpressionMatch match = shape.match(QString::fromLatin1(bytes));
        QVERIFY2(match.hasMatch(), bytes.constData());
        const int done = match.captured(1).toInt();
        QVERIFY(done > lastDone);
        lastDone = done;
        if (!at.isEmpty())
            QVERIFY2(ms - at.constLast() >= 1000, qPrintable(QStringLiteral("%1 ms apart").arg(ms - at.constLast())));
        at << ms;
    }
    QCOMPARE(at.value(0, -1), startMs);
    // A send of well over a minute shows more than one line every two
    // seconds, and no more than one a second.
    QVERIFY2(tookMs > 60000, qPrintable(QString::number(tookMs)));
    QVERIFY(at.size() >= tookMs / 2000);
    QVERIFY(at.size() <= tookMs / 1000 + 1);
}

// --quiet leaves only what went wrong; --verbose puts the line's traffic on
// the standard error.
void TestCtlLine::quietAndVerbose()
{
    Mixer mixer;
    const QStringList zone = {"--port", SimPort, "--only", "zone", "2"};
    const CtlRun loud = RunHere(QStringList{"send", Data("sample.qvx")} + zone, mixer.Environment());
    QCOMPARE(loud.ExitCode, 0);
    QVERIFY(!loud.Out.isEmpty());
    // A verify of one part says that only that part was compared.
    const CtlRun verified = RunHere(QStringList{"verify", Data("sample.qvx")} + zone, mixer.Environment());
    QCOMPARE(verified.ExitCode, 0);
    QVERIFY2(verified.Out.contains(" for zone 2 (nothing else was compared)."), verified.Out.constData());
    const CtlRun quiet = RunHere(QStringList{"send", Data("sample.qvx"), "--quiet"} + zone, mixer.Environment());
    QCOMPARE(quiet.ExitCode, 0);
    QVERIFY(quiet.Out.isEmpty());
    QVERIFY(quiet.Err.isEmpty());

    mixer.Simulator.Options().RefusePrefixes = {"Z2.MU,L"};
    const CtlRun refused = RunHere(QStringList{"send", Data("sample.qvx"), "--quiet"} + zone, mixer.Environment());
    QCOMPARE(refused.ExitCode, 1);
    QVERIFY(refused.Out.isEmpty());
    // Named by setting, as the window names it; --verbose adds the command.
    QCOMPARE(refused.Err, QByteArray("qvr1ctl: /dev/qvr1-sim: The QVR-1 refused 1 setting (1 of 27 commands): "
                                     "Zone 2: Level.\n"));
    const CtlRun refusedLoud =
        RunHere(QStringList{"send", Data("sample.qvx"), "--verbose"} + zone, mixer.Environment());
    QCOMPARE(refusedLoud.ExitCode, 1);
    QVERIFY2(refusedLoud.Err.contains("qvr1ctl: /dev/qvr1-sim: the commands: The QVR-1 refused 1 of 27 commands: "
                                      "<Z2.MU,L62/>.\n"),
             refusedLoud.Err.constData());
    QVERIFY(refusedLoud.Err.contains("Zone 2: Level.\n"));
    mixer.Simulator.Options().RefusePrefixes.clear();

    const QString out = m_dir.filePath(QStringLiteral("verbose.qvx"));
    const CtlRun verbose = RunHere(QStringList{"read", "-o", out, "--verbose"} + zone, mixer.Environment());
    QCOMPARE(verbose.ExitCode, 0);
    // Every query and the mixer's reply to it, a line each as in the log.
    const QList<QByteArray> lines = verbose.Err.split('\n');
    QVERIFY2(lines.contains("<SY,VQ/>"), verbose.Err.constData());
    QVERIFY2(lines.contains("<Z2.MU,LQ/>"), verbose.Err.constData());
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("<z2.mu,l"); }));
    QVERIFY(!verbose.Err.contains("Reading:"));
}

void TestCtlLine::onATerminal()
{
    Terminal terminal;
    QVERIFY(terminal.IsOpen());
    std::FILE *screen = ::fdopen(::dup(terminal.Slave()), "w");
    QVERIFY(screen);
    Mixer mixer;
    CtlEnvironment environment = mixer.Environment();
    environment.Err = screen;
    environment.In = terminal.Slave();

    // Keys typed at the prompts are not echoed. The tool waits for the
    // keyboard, so it runs beside the typing.
    int keyExit = -1;
    std::thread key([&] { keyExit = CtlRunner::Run({"key", "--port", SimPort}, environment); });
    const std::pair<const char *, const char *> answers[] = {
        {"Old key: ", "5768\n"}, {"New key: ", "1234\n"}, {"Repeat new key: ", "1234\n"}};
    QList<bool> prompted;
    bool noDumpsWhileAsked = true;
    for (const auto &[prompt, typed] : answers) {
        prompted << terminal.WaitFor(prompt);
        if (!prompted.constLast())
            break;
        // No core dump can hold the keys while they are typed.
        noDumpsWhileAsked = noDumpsWhileAsked && NoCoreDumps::Active();
        terminal.Type(typed);
    }
    if (prompted.contains(false))
        terminal.Close(); // ends the tool's read, so it can be joined
    key.join();
    QCOMPARE(prompted, (QList<bool>{true, true, true}));
    QVERIFY(noDumpsWhileAsked);
    QVERIFY(!NoCoreDumps::Active());
    QCOMPARE(keyExit, 0);
    QCOMPARE(mixer.Simulator.InstallerKey(), QByteArray("1234"));

    // Progress shows where someone watches.
    const int sent =
        CtlRunner::Run({"send", Data("sample.qvx"), "--port", SimPort, "--only", "input", "2"}, environment);
    std::fclose(screen);
    QCOMPARE(sent, 0);
    QVERIFY(terminal.WaitForAll());
    QVERIFY2(!terminal.Screen().contains("5768") && !terminal.Screen().contains("1234"), terminal.Screen().constData());
    QVERIFY2(terminal.Screen().contains("Sending: 0 of 2 commands, "), terminal.Screen().constData());
    QVERIFY2(terminal.Screen().contains("Sending: 2 of 2 commands, "), terminal.Screen().constData());
    QVERIFY(mixer.Received().contains("<L2,G+12/>"));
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
                                       << "Cannot connect on " + Data("sample.qvx") + ": ";
}

// The serial line main() hands the tool, on ports that do not open.
void TestCtlLine::portThatCannotBeOpened()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    SetPortDevice(3, QStringLiteral("/dev/qvr1-no-such-line"));
    CtlEnvironment environment;
    environment.OpenPort = &CtlRunner::OpenLine;
    const CtlRun run = RunHere(arguments, environment);
    QCOMPARE(run.ExitCode, 4);
    QVERIFY2(run.Err.startsWith("qvr1ctl: " + message.toLocal8Bit()), run.Err.constData());
    // The system's reason follows the port.
    QVERIFY2(run.Err.trimmed().size() > message.size() + 15, run.Err.constData());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("no.qvx"))));
}

QString TestCtlLine::EditedSample(DeviceConfig &edited)
{
    if (!OpenConfigFile(Data("sample.qvx"), edited))
        return {};
    edited.Outputs[2].Level = 20;
    edited.Groups[0].Members = 0b101;
    const QString path = m_dir.filePath(QStringLiteral("edited.qvx"));
    return SaveConfigFile(path, edited) ? path : QString();
}

void TestCtlLine::sendChangesFrom()
{
    Mixer mixer;
    DeviceConfig base;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), base));
    mixer.Simulator.SetConfig(base);
    DeviceConfig edited;
    const QString file = EditedSample(edited);
    QVERIFY(!file.isEmpty());

    const CtlRun run =
        RunHere({"send", file, "--changes-from", Data("sample.qvx"), "--port", SimPort}, mixer.Environment());
    QVERIFY2(run.ExitCode == 0, run.Err.constData());
    // The level alone, and the group's members as their pair.
    QCOMPARE(mixer.Received(), QByteArray("<Z3.MU,L20/><G1,ZR12345678/><G1,ZA13/>"));
    QCOMPARE(mixer.Simulator.Config().Outputs[2], edited.Outputs[2]);
    QCOMPARE(mixer.Simulator.Config().Groups[0], edited.Groups[0]);

    // Nothing to send: not even the port is opened.
    int opened = 0;
    CtlEnvironment counting = mixer.Environment();
    counting.OpenPort = [&opened, open = counting.OpenPort](const QString &port, QString *error) {
        ++opened;
        return open(port, error);
    };
    const CtlRun same = RunHere({"send", file, "--changes-from", file, "--port", SimPort}, counting);
    QCOMPARE(same.ExitCode, 0);
    QCOMPARE(same.Out, QByteArray("nothing to send\n"));
    QCOMPARE(opened, 0);
}

void TestCtlLine::syncSendsWhatDiffers()
{
    Mixer mixer;
    DeviceConfig base;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), base));
    mixer.Simulator.SetConfig(base);
    DeviceConfig edited;
    const QString file = EditedSample(edited);
    QVERIFY(!file.isEmpty());
    const QStringList backupsBefore = Backups::List();

    const CtlRun run = RunHere({"sync", file, "--port", SimPort}, mixer.Environment());
    QVERIFY2(run.ExitCode == 0, run.Err.constData());
    // The file's value and the mixer's, each named.
    const QByteArray level =
        "Zone 3 Level: file -20 dB, mixer "
        + ConfigReport::Entry(Choices::Level(), base.Outputs[2].Level, QStringLiteral("dB")).toLatin1();
    QCOMPARE(run.Out, "Send Changes: 3 commands, all answered.\n" + level
                          + "\nGroup 1 Members: file Zone 1, Zone 3, mixer "
                          + ConfigReport::Bits(Choices::Zones(), base.Groups[0].Members).toLatin1()
                          + "\nRead back: the QVR-1 holds the 2 settings sent.\n");
    // The read, then only what differed, then the queries of what was sent.
    QVERIFY(mixer.Received().endsWith("<SY.M4,NQ/><Z3.MU,L20/><G1,ZR12345678/><G1,ZA13/><SY,VQ/><Z3.MU,LQ/><G1,Q/>"));
    QCOMPARE(mixer.Simulator.FramesReceived(), ReadBack::CurrentDeviceCommands + 3 + 3);
    QCOMPARE(mixer.Simulator.Config().Outputs[2], edited.Outputs[2]);
    QCOMPARE(mixer.Simulator.Config().Groups[0], edited.Groups[0]);
    // What was read is kept.
    const QStringList backups = Backups::List();
    QCOMPARE(backups.size(), backupsBefore.size() + 1);
    DeviceConfig kept;
    QVERIFY(OpenConfigFile(backups.first(), kept));
    QCOMPARE(kept.Outputs[2].Level, base.Outputs[2].Level);

    const CtlRun again = RunHere({"sync", file, "--port", SimPort}, mixer.Environment());
    QCOMPARE(again.ExitCode, 0);
    QCOMPARE(again.Out, QByteArray("nothing to send\n"));
}

void TestCtlLine::onlyOnePart_data()
{
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // %1 the mixer's level of zone 3 in words
    QTest::addColumn<int>("frames");

    // The mixer holds the sample; the file differs in zone 3's level and
    // group 1's members. Only zone 3 is asked: the version and its 18
    // queries, and sync sends the one level and reads it back.
    QTest::newRow("read") << "read" << 0 << QString() << 19;
    QTest::newRow("verify") << "verify" << 1 << "Zone 3 Level: file -20 dB, mixer %1\n" << 19;
    QTest::newRow("sync") << "sync" << 0
                          << "Zone 3 sent: 1 command, all answered.\nZone 3 Level: file -20 dB, mixer %1\n"
                             "Read back: the QVR-1 holds the setting sent.\n"
                          << 19 + 1 + 2;
}

void TestCtlLine::onlyOnePart()
{
    QFETCH(QString, subcommand);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(int, frames);

    Mixer mixer;
    DeviceConfig base;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), base));
    mixer.Simulator.SetConfig(base);
    DeviceConfig edited;
    const QString file = EditedSample(edited);
    QVERIFY(!file.isEmpty());
    const QString target = m_dir.filePath(QStringLiteral("only.qvx"));
    QVERIFY(SaveConfigFile(target, edited));
    const QStringList backupsBefore = Backups::List();

    const QStringList arguments = subcommand == QLatin1String("read")
                                      ? QStringList{"read", "--port", SimPort, "-o", target, "--only", "zone", "3"}
                                      : QStringList{subcommand, file, "--port", SimPort, "--only", "zone", "3"};
    const CtlRun run = RunHere(arguments, mixer.Environment());
    QVERIFY2(run.ExitCode == exitCode, run.Err.constData());
    const QString level = ConfigReport::Entry(Choices::Level(), base.Outputs[2].Level, QStringLiteral("dB"));
    QCOMPARE(QString::fromLocal8Bit(run.Out), out.isEmpty() ? QString() : out.arg(level));
    QCOMPARE(mixer.Simulator.FramesReceived(), frames);
    QVERIFY(mixer.Received().startsWith("<SY,VQ/><Z3,LQ/>"));
    // A read of one part is no backup.
    QCOMPARE(Backups::List(), backupsBefore);

    // Group 1 is left alone, on the mixer and in the file read into.
    QCOMPARE(mixer.Simulator.Config().Groups[0], base.Groups[0]);
    QCOMPARE(mixer.Simulator.Config().Outputs[2],
             subcommand == QLatin1String("sync") ? edited.Outputs[2] : base.Outputs[2]);
    if (subcommand == QLatin1String("read")) {
        DeviceConfig saved;
        QVERIFY(OpenConfigFile(target, saved));
        QCOMPARE(saved.Outputs[2], base.Outputs[2]);
        QCOMPARE(saved.Groups[0], edited.Groups[0]);
    }
}

// A mixer that takes writes without answering them: what the read-back of
// the settings sent shows decides, not the missing answers.
void TestCtlLine::syncConfirmsByReading_data()
{
    QTest::addColumn<QByteArrayList>("refuse");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("every write taken") << QByteArrayList{} << 0
                                       << QByteArray("Read back: the QVR-1 holds the 2 settings sent.\n")
                                       << QByteArray("did not answer any of the 3 commands");
    // The level is not carried out (nor is that said): the read shows it.
    QTest::newRow("a write not carried out")
        << QByteArrayList{"Z3.MU,L2"} << 3 << QByteArray()
        << QByteArray("Read back: 1 of the 2 settings sent is not known to be held: Zone 3 Level.\n");
}

void TestCtlLine::syncConfirmsByReading()
{
    QFETCH(QByteArrayList, refuse);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    Mixer mixer;
    DeviceConfig base;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), base));
    mixer.Simulator.SetConfig(base);
    mixer.Simulator.Options().SilentWrites = true;
    mixer.Simulator.Options().RefusePrefixes = refuse;
    DeviceConfig edited;
    const QString file = EditedSample(edited);
    QVERIFY(!file.isEmpty());

    const CtlRun run = RunHere({"sync", file, "--port", SimPort}, mixer.Environment());
    QVERIFY2(run.ExitCode == exitCode, run.Err.constData());
    QVERIFY2(run.Out.endsWith(out), run.Out.constData());
    QVERIFY2(run.Err.contains(err), run.Err.constData());
    // The whole read, three writes, then the queries of what was sent.
    QVERIFY(mixer.Received().endsWith("<G1,ZA13/><SY,VQ/><Z3.MU,LQ/><G1,Q/>"));
    QCOMPARE(mixer.Simulator.Config().Groups[0], edited.Groups[0]);
    QCOMPARE(mixer.Simulator.Config().Outputs[2].Level,
             refuse.isEmpty() ? edited.Outputs[2].Level : base.Outputs[2].Level);
}

void TestCtlLine::verify_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("holds the file") << "1.05" << false << false << 0 << QByteArray("The QVR-1 holds FILE.\n")
                                    << QByteArray();
    QTest::newRow("differs") << "1.05" << false << true << 1
                             << QByteArray("Zone 3 Level: file -20 dB, mixer -6 dB\nGroup 1 Members: file Zone 1, "
                                           "Zone 3, mixer Zone 1, Zone 2\n")
                             << QByteArray();
    QTest::newRow("silent mixer") << "1.05" << true << false << 3 << QByteArray()
                                  << QByteArray("Cannot receive version. Check connection");
    // The mixer's names are its defaults, the file's are not: an early
    // mixer cannot report them, so they are no difference.
    QTest::newRow("early mixer") << "1.04" << false << false << 0 << QByteArray("The QVR-1 holds FILE.\n")
                                 << QByteArray("cannot be read and were not compared");
}

void TestCtlLine::verify()
{
    QFETCH(QString, version);
    QFETCH(bool, silent);
    QFETCH(bool, edited);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    Mixer mixer;
    DeviceConfig base;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), base));
    base.Outputs[2].Level = 6;
    if (version == QLatin1String("1.04")) {
        for (OutputSettings &output : base.Outputs)
            output.Name = "?";
        base.System.MicGates = 0;
        base.System.PMPriorityAttenuation = 44;
    }
    mixer.Simulator.SetConfig(base);
    mixer.Simulator.SetVersion(version.toLatin1());
    mixer.Simulator.Options().Silent = silent;
    DeviceConfig changed;
    const QString file = edited ? EditedSample(changed) : m_dir.filePath(QStringLiteral("verify.qvx"));
    if (!edited) {
        QVERIFY(OpenConfigFile(Data("sample.qvx"), changed));
        changed.Outputs[2].Level = 6;
        QVERIFY(SaveConfigFile(file, changed));
    }

    const CtlRun run = RunHere({"verify", file, "--port", SimPort}, mixer.Environment());
    QCOMPARE(run.ExitCode, exitCode);
    QCOMPARE(run.Out, QByteArray(out).replace("FILE", file.toLocal8Bit()));
    if (err.isEmpty())
        QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    else
        QVERIFY2(run.Err.contains(err), run.Err.constData());
    // Only queries: the mixer is left as it was.
    const QByteArray received = mixer.Received();
    QCOMPARE(received.count("/>"), received.count("Q/>"));
    QCOMPARE(mixer.Simulator.Config(), [&] {
        DeviceConfig held = base;
        held.System.DeviceVersion = version.toLatin1();
        return held;
    }());
}

// Only queries: whatever verify finds, the mixer is left as it was.
bool OnlyQueries(const QByteArray &received)
{
    return received.count("/>") > 0 && received.count("/>") == received.count("Q/>");
}

// A mixer that takes the writes but refuses two queries, holding other
// values there than the file: verify cannot call them equal, and sync sends
// them, after which the mixer holds the file.
void TestCtlLine::queriesRefused()
{
    Mixer mixer;
    DeviceConfig file;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), file));
    DeviceConfig held = file;
    held.Outputs[0].MicEnables ^= 1;
    held.Outputs[0].MicPriorities ^= 1;
    held.System.PowerUpMode = (file.System.PowerUpMode + 1) % 3;
    held.Outputs[2].Level = file.Outputs[2].Level - 10;
    mixer.Simulator.SetConfig(held);
    mixer.Simulator.Options().RefusePrefixes = {"SY,IQ", "Z1.M1,Q"};
    const QByteArray notRead = "qvr1ctl: /dev/qvr1-sim: 3 settings could not be read: Zone 1 Mic input 1, Zone 1 Mic "
                               "priority 1 and Power up mode.";
    const QByteArray level =
        "Zone 3 Level: file "
        + ConfigReport::Entry(Choices::Level(), file.Outputs[2].Level, QStringLiteral("dB")).toLatin1() + ", mixer "
        + ConfigReport::Entry(Choices::Level(), held.Outputs[2].Level, QStringLiteral("dB")).toLatin1() + '\n';

    // What was read differs in zone 3's level alone; what was not read is
    // named, not compared.
    const CtlRun verify = RunHere({"verify", Data("sample.qvx"), "--port", SimPort}, mixer.Environment());
    QCOMPARE(verify.ExitCode, 1);
    QCOMPARE(verify.Out, level);
    QCOMPARE(verify.Err, notRead + " They were not compared.\n");
    QVERIFY(OnlyQueries(mixer.Received()));
    QCOMPARE(mixer.Simulator.Config(), [&] {
        DeviceConfig unchanged = held;
        unchanged.System.DeviceVersion = mixer.Simulator.Version();
        return unchanged;
    }());

    mixer.Simulator.ClearArrivals();
    const CtlRun sync = RunHere({"sync", Data("sample.qvx"), "--port", SimPort}, mixer.Environment());
    // The writes are answered, but the queries that would show them held
    // are refused: only the level is known to be held.
    QVERIFY2(sync.ExitCode == 1, sync.Err.constData());
    QCOMPARE(sync.Err, notRead + " They are sent as the file has them.\n"
                           + "qvr1ctl: /dev/qvr1-sim: Read back: 3 of the 4 settings sent are not known to be held: "
                             "Zone 1 Mic input 1, Zone 1 Mic priority 1, Power up mode.\n");
    // In the words of verify; the settings not read have no words of it.
    QCOMPARE(sync.Out, "Send Changes: 4 commands, all answered.\n" + level);
    DeviceConfig after = mixer.Simulator.Config();
    after.System.DeviceVersion = file.System.DeviceVersion;
    QCOMPARE(after, file);
}

// Every 40th reply lost on the way: the settings whose queries lost theirs
// are named, never taken as read.
void TestCtlLine::repliesDropped_data()
{
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("read") << "read" << 3
                          << QByteArray(" OUT was written all the same: what it holds for them is not the "
                                        "mixer's.\n");
    QTest::newRow("verify") << "verify" << 1 << QByteArray(" They were not compared.\n");
    // The send goes on dropping answers, so not every command of it shows
    // that the mixer took it; the read-back of what was sent does.
    QTest::newRow("sync") << "sync" << 0 << QByteArray(" They are sent as the file has them.\n");
}

void TestCtlLine::repliesDropped()
{
    QFETCH(QString, subcommand);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    Mixer mixer;
    DeviceConfig file;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), file));
    // The mixer holds the file but for a setting whose reply is dropped.
    DeviceConfig held = file;
    held.Outputs[4].MicEnables ^= 0b10;
    mixer.Simulator.SetConfig(held);
    mixer.Simulator.Options().DropEvery = 40;
    const QString out = m_dir.filePath(QStringLiteral("dropped.qvx"));
    QFile::remove(out);
    const QStringList arguments = subcommand == QLatin1String("read")
                                      ? QStringList{"read", "--port", SimPort, "-o", out}
                                      : QStringList{subcommand, Data("sample.qvx"), "--port", SimPort};

    const CtlRun run = RunHere(arguments, mixer.Environment());
    QCOMPARE(run.ExitCode, exitCode);
    const QByteArray notRead = "qvr1ctl: /dev/qvr1-sim: 9 settings could not be read: Zone 3 Name, Zone 5 Mic input 2, "
                               "Zone 5 Mic priority 2, Zone 7 Line input 2, Zone 7 Priority input and 4 more.";
    QVERIFY2(run.Err.startsWith(notRead + QByteArray(said).replace("OUT", out.toLocal8Bit())), run.Err.constData());
    if (subcommand == QLatin1String("read")) {
        // Everything else that was read is kept.
        DeviceConfig saved;
        QVERIFY(OpenConfigFile(out, saved));
        QCOMPARE(saved.Outputs[0], held.Outputs[0]);
        QCOMPARE(saved.Inputs, held.Inputs);
    } else if (subcommand == QLatin1String("verify")) {
        QCOMPARE(run.Out, QByteArray());
        QVERIFY(OnlyQueries(mixer.Received()));
    } else {
        QVERIFY2(run.Err.contains(" got no answer. No answer came for "), run.Err.constData());
        QVERIFY2(run.Out.endsWith("Read back: the QVR-1 holds the 9 settings sent.\n"), run.Out.constData());
        DeviceConfig after = mixer.Simulator.Config();
        after.System.DeviceVersion = file.System.DeviceVersion;
        QCOMPARE(after, file);
    }
}

// Replies a quarter of a second late land in the reads of later commands;
// the refusal still belongs to the command it answers.
void TestCtlLine::lateRefusal()
{
    Mixer mixer;
    DeviceConfig base;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), base));
    mixer.Simulator.SetConfig(base);
    mixer.Simulator.Options().ReplyDelayMs = 250;
    mixer.Simulator.Options().RefusePrefixes = {"Z2.MU,L"};
    DeviceConfig edited = base;
    edited.Outputs[1].Level = 20;
    edited.Outputs[2].Level = 21;
    const QString file = m_dir.filePath(QStringLiteral("late.qvx"));
    QVERIFY(SaveConfigFile(file, edited));

    const CtlRun run =
        RunHere({"send", file, "--changes-from", Data("sample.qvx"), "--port", SimPort}, mixer.Environment());
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Out, QByteArray());
    QCOMPARE(run.Err,
             QByteArray("qvr1ctl: /dev/qvr1-sim: The QVR-1 refused 1 setting (1 of 2 commands): Zone 2: Level.\n"));
    QCOMPARE(mixer.Simulator.Config().Outputs[2].Level, 21);
}

// A name of nine characters goes out with a blank after it and comes back
// so: the mixer holds the file all the same, and a name that does differ
// still reads as itself.
void TestCtlLine::nameOfNineCharacters()
{
    Mixer mixer;
    DeviceConfig file;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), file));
    QCOMPARE(file.Outputs[0].Name, QByteArray("Reception"));

    const CtlRun sync = RunHere({"sync", Data("sample.qvx"), "--port", SimPort}, mixer.Environment());
    QVERIFY2(sync.ExitCode == 0, sync.Err.constData());
    QVERIFY2(sync.Out.contains("Zone 1 Name: file \"Reception\", mixer \"Zone 1\"\n"), sync.Out.constData());
    QCOMPARE(mixer.Simulator.Config().Outputs[0].Name, QByteArray("Reception "));

    const CtlRun verify = RunHere({"verify", Data("sample.qvx"), "--port", SimPort}, mixer.Environment());
    QCOMPARE(verify.ExitCode, 0);
    QCOMPARE(verify.Out, "The QVR-1 holds " + Data("sample.qvx").toLocal8Bit() + ".\n");
    const CtlRun again = RunHere({"sync", Data("sample.qvx"), "--port", SimPort}, mixer.Environment());
    QCOMPARE(again.Out, QByteArray("nothing to send\n"));

    DeviceConfig other = file;
    other.Outputs[0].Name = "Bar Salon";
    const QString path = m_dir.filePath(QStringLiteral("salon.qvx"));
    QVERIFY(SaveConfigFile(path, other));
    const CtlRun differs = RunHere({"verify", path, "--port", SimPort}, mixer.Environment());
    QCOMPARE(differs.ExitCode, 1);
    QCOMPARE(differs.Out, QByteArray("Zone 1 Name: file \"Bar Salon\", mixer \"Reception \"\n"));
}

// The cable pulled out part way: the transfer stops at once, says what had
// reached the mixer, and exits 4. A port that does not say its device is
// gone is found lost after three writes that fail.
void TestCtlLine::lineLost_data()
{
    QTest::addColumn<QString>("subcommand");
    QTest::addColumn<bool>("reportsGone");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("send") << "send" << true
                          << QByteArray(
                                 "qvr1ctl: The line to the QVR-1 was lost at command 56 of 346 (<Z3,L=Restaurant "
                                 "Hall1/>) on /dev/qvr1-sim: zones 1 and 2 were sent, the rest not.\n");
    // Three writes fail before the loss shows; it is named by the first.
    QTest::newRow("send, the port says nothing")
        << "send" << false
        << QByteArray("qvr1ctl: The line to the QVR-1 was lost at command 56 of 346 (<Z3,L=Restaurant Hall1/>) on "
                      "/dev/qvr1-sim: zones 1 and 2 were sent, the rest not.\n");
    QTest::newRow("read") << "read" << true
                          << QByteArray(
                                 "qvr1ctl: /dev/qvr1-sim: Reading stopped at \"Z3.MU,LQ\": the line to the QVR-1 was "
                                 "lost on /dev/qvr1-sim. The configuration is unchanged. OUT was not written.\n");
}

void TestCtlLine::lineLost()
{
    QFETCH(QString, subcommand);
    QFETCH(bool, reportsGone);
    QFETCH(QByteArray, err);
    Mixer mixer;
    qint64 pulledAtMs = -1;
    mixer.OnWrite = [&](const QByteArray &bytes) {
        if (pulledAtMs < 0 && bytes.startsWith("<Z3")) {
            mixer.Cable->ReportsGone = reportsGone;
            mixer.Cable->Pull();
            pulledAtMs = mixer.Time.NowMs();
        }
    };
    const QString out = m_dir.filePath(QStringLiteral("lost.qvx"));
    const QStringList arguments = subcommand == QLatin1String("read")
                                      ? QStringList{"read", "--port", SimPort, "-o", out}
                                      : QStringList{"send", Data("sample.qvx"), "--port", SimPort};
    const CtlRun run = RunHere(arguments, mixer.Environment());
    QVERIFY(pulledAtMs >= 0);
    QCOMPARE(run.ExitCode, 4);
    QCOMPARE(run.Out, QByteArray());
    QCOMPARE(run.Err, QByteArray(err).replace("OUT", out.toLocal8Bit()));
    QVERIFY(!QFile::exists(out));
    // At once: no pause of Send All, no wait for answers that cannot come.
    // A port that says nothing costs at most the three writes that fail.
    const qint64 after = mixer.Time.NowMs() - pulledAtMs;
    QVERIFY2(after < (reportsGone ? 1000 : 3 * CommandChannel::ExchangeBudgetMs("<Z3,L=Restaurant Hall1/>")),
             QByteArray::number(after).constData());
}

void TestCtlLine::backupThatCannotBeWritten()
{
    // A file stands where the backups folder goes: the read is still done.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QVERIFY(QDir().mkpath(QFileInfo(Backups::Folder()).path()));
    QVERIFY(WriteBytes(Backups::Folder(), "in the way"));

    Mixer mixer;
    const QString out = m_dir.filePath(QStringLiteral("unbacked.qvx"));
    const CtlRun read = RunHere({"read", "--port", SimPort, "-o", out}, mixer.Environment());
    qputenv("XDG_DATA_HOME", before);
    QCOMPARE(read.ExitCode, 0);
    QVERIFY(QFile::exists(out));
    QVERIFY2(read.Err.startsWith("qvr1ctl: warning: The backup of what was read could not be written to "),
             read.Err.constData());
}

void TestCtlLine::portAuto_data()
{
    QTest::addColumn<QByteArray>("versionA");
    QTest::addColumn<QByteArray>("versionB");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // COM1 stands for /dev/qvr-a; the system lists /dev/qvr-b and
    // /dev/qvr-c, which is not there. An empty version is a silent mixer.
    const QByteArray missing = "/dev/qvr-c: cannot open: No such file or directory";
    QTest::newRow("one answers") << QByteArray() << QByteArray("1.04") << 0 << QByteArray("1.04\n")
                                 << QByteArray("qvr1ctl: the QVR-1 answered on /dev/qvr-b\n");
    QTest::newRow("none answers")
        << QByteArray() << QByteArray() << 1 << QByteArray()
        << "qvr1ctl: --port auto: No QVR-1 answered. Ports tried: COM1 (/dev/qvr-a): no answer; "
           "/dev/qvr-b: no answer; "
               + missing + "\n";
    QTest::newRow("two answer")
        << QByteArray("1.05") << QByteArray("1.04") << 1 << QByteArray()
        << "qvr1ctl: --port auto: A QVR-1 answered on more than one port. Ports tried: COM1 (/dev/qvr-a): "
           "QVR-1 V1.05; /dev/qvr-b: QVR-1 V1.04; "
               + missing + ". Name the one to use with --port\n";
}

void TestCtlLine::portAuto()
{
    QFETCH(QByteArray, versionA);
    QFETCH(QByteArray, versionB);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    SetPortDevice(1, QStringLiteral("/dev/qvr-a"));
    for (int n = 2; n <= 4; ++n)
        SetPortDevice(n, QString());
    Mixers mixers;
    MixerSimulator &a = mixers.Add(QStringLiteral("/dev/qvr-a"), versionA);
    MixerSimulator &b = mixers.Add(QStringLiteral("/dev/qvr-b"), versionB);
    mixers.System = {{QStringLiteral("/dev/qvr-b"), QStringLiteral("USB adapter")},
                     {QStringLiteral("/dev/qvr-c"), QString()}};

    const CtlRun run = RunHere({"version", "--port", "auto"}, mixers.Environment());
    QCOMPARE(run.ExitCode, exitCode);
    QCOMPARE(run.Out, out);
    QCOMPARE(run.Err, err);
    // Each was asked once; only the one found was asked again.
    QCOMPARE(a.FramesReceived(), 1);
    QCOMPARE(b.FramesReceived(), exitCode == 0 ? 2 : 1);
}

QVR_TEST_GUILESS_MAIN(TestCtlLine)
#include "tst_ctlline.moc"
