#include <functional>
#include <memory>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "Choices.h"
#include "Clock.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "CtlExit.h"
#include "CtlKeys.h"
#include "CtlProcess.h"
#include "CtlRunner.h"
#include "MixerSimulator.h"
#include "SimulatorLine.h"
#include "TransferReport.h"

// What qvr1ctl claims about a mixer that answers, but not as a polite one
// does: with the previous command's echo, with every reply twice, without
// echoes and with replies lost or cut. Each claim must be one the mixer
// bears out. Run in this process, on the simulated mixer in virtual time.

namespace {

QString Data(const char *name)
{
    return QStringLiteral(QVR1_CTL_DATA "/") + QLatin1String(name);
}

const QString SimPort = QStringLiteral("/dev/qvr1-sim");

struct Mixer
{
    MixerSimulator Simulator;
    VirtualClock Time;

    CtlEnvironment Environment()
    {
        CtlEnvironment environment;
        environment.OpenPort = [this](const QString &, QString *) -> std::unique_ptr<LinePort> {
            return std::make_unique<SimulatorLine>(Simulator, Time);
        };
        environment.LineClock = &Time;
        return environment;
    }
};

} // namespace

Q_DECLARE_METATYPE(SimulatorOptions)
Q_DECLARE_METATYPE(CtlFault)

class TestCtlClaims : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void staleEchoIsNoAnswer();
    void repliesTwice();
    void noEchoesReadInTime_data();
    void noEchoesReadInTime();
    void noEchoesLostOrCut_data();
    void noEchoesLostOrCut();
    void syncHeldOnlyFromItsQuery_data();
    void syncHeldOnlyFromItsQuery();
    void leftoverFrameBeforeTheVersion();
    void nameWithAMark_data();
    void nameWithAMark();
    void earlyMixerNamesWhatItCannotCompare();
    void garbledAmongAnswered();
    void exitStatus_data();
    void exitStatus();

private:
    // The sample with zone 3's level at -20 dB and group 1 holding zones 1
    // and 3, saved in the test's folder; `edited` gets its contents.
    QString EditedSample(DeviceConfig &edited);
    DeviceConfig Sample();

    QTemporaryDir m_dir;
};

void TestCtlClaims::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

DeviceConfig TestCtlClaims::Sample()
{
    DeviceConfig sample;
    if (!OpenConfigFile(Data("sample.qvx"), sample))
        qFatal("the sample file does not open");
    return sample;
}

QString TestCtlClaims::EditedSample(DeviceConfig &edited)
{
    edited = Sample();
    edited.Outputs[2].Level = 20;
    edited.Groups[0].Members = 0b101;
    const QString path = m_dir.filePath(QStringLiteral("edited.qvx"));
    return SaveConfigFile(path, edited) ? path : QString();
}

// A level write answered with the echo of the command before it, and not
// carried out: it is no answer, so neither send nor a send of the changes
// says the mixer took it.
void TestCtlClaims::staleEchoIsNoAnswer()
{
    DeviceConfig edited;
    const QString file = EditedSample(edited);
    QVERIFY(!file.isEmpty());
    for (const QStringList &arguments :
         {QStringList{"send", file, "--only", "zone", "3", "--port", SimPort},
          QStringList{"send", file, "--changes-from", Data("sample.qvx"), "--port", SimPort}}) {
        Mixer mixer;
        mixer.Simulator.SetConfig(Sample());
        mixer.Simulator.Options().StalePrefixes = {"Z3.MU,L20"};
        const CtlRun run = RunHere(arguments, mixer.Environment());
        QVERIFY2(run.ExitCode == 3, run.Err.constData());
        QVERIFY2(!run.Out.contains("all answered"), run.Out.constData());
        QVERIFY2(run.Err.contains(" got no answer"), run.Err.constData());
        QCOMPARE(mixer.Simulator.Config().Outputs[2].Level, Sample().Outputs[2].Level);
    }
}

// Every reply comes twice, the copy 90 ms later: the copy answers nothing.
// A refusal is the refused command's; a read and a verify see the mixer
// as it is.
void TestCtlClaims::repliesTwice()
{
    DeviceConfig edited;
    const QString file = EditedSample(edited);
    QVERIFY(!file.isEmpty());

    Mixer refusing;
    refusing.Simulator.SetConfig(Sample());
    refusing.Simulator.Options().RepeatAfterMs = 90;
    refusing.Simulator.Options().RefusePrefixes = {"Z3.MU,L20"};
    const CtlRun send = RunHere({"send", file, "--only", "zone", "3", "--port", SimPort}, refusing.Environment());
    QVERIFY2(send.ExitCode == 1, send.Err.constData());
    QVERIFY2(send.Err.contains("refused 1 setting (1 of 27 commands): Zone 3: Level."), send.Err.constData());
    QVERIFY2(!send.Err.contains("got no answer"), send.Err.constData());

    Mixer twice;
    twice.Simulator.SetConfig(edited);
    twice.Simulator.Options().RepeatAfterMs = 90;
    const QString out = m_dir.filePath(QStringLiteral("twice.qvx"));
    const CtlRun read = RunHere({"read", "--port", SimPort, "-o", out}, twice.Environment());
    QVERIFY2(read.ExitCode == 0, read.Err.constData());
    DeviceConfig saved;
    QVERIFY(OpenConfigFile(out, saved));
    saved.System.DeviceVersion = twice.Simulator.Version();
    QCOMPARE(saved, twice.Simulator.Config());
    const CtlRun verify = RunHere({"verify", file, "--port", SimPort}, twice.Environment());
    QVERIFY2(verify.ExitCode == 0, verify.Err.constData());
    QCOMPARE(verify.Out, "The QVR-1 holds " + file.toLocal8Bit() + ".\n");
}

void TestCtlClaims::noEchoesReadInTime_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("in time") << 0;
    // Each reply in the next command's read, the last while settling:
    // taken in order, since in the end every command got one.
    QTest::newRow("each one late") << 250;
}

// Lead-ins of other text of the same length: a mixer that answers in time,
// or late but every time, is read and verified all the same.
void TestCtlClaims::noEchoesReadInTime()
{
    QFETCH(int, delayMs);
    DeviceConfig edited;
    const QString file = EditedSample(edited);
    QVERIFY(!file.isEmpty());
    Mixer mixer;
    mixer.Simulator.SetConfig(edited);
    mixer.Simulator.Options().NoEchoes = true;
    mixer.Simulator.Options().ReplyDelayMs = delayMs;
    const QString out = m_dir.filePath(QStringLiteral("noecho.qvx"));
    const CtlRun read = RunHere({"read", "--port", SimPort, "-o", out}, mixer.Environment());
    QVERIFY2(read.ExitCode == 0, read.Err.constData());
    DeviceConfig saved;
    QVERIFY(OpenConfigFile(out, saved));
    saved.System.DeviceVersion = mixer.Simulator.Version();
    QCOMPARE(saved, mixer.Simulator.Config());
    const CtlRun verify = RunHere({"verify", file, "--port", SimPort}, mixer.Environment());
    QVERIFY2(verify.ExitCode == 0, verify.Err.constData());
    const CtlRun send = RunHere({"send", Data("sample.qvx"), "--port", SimPort}, mixer.Environment());
    QVERIFY2(send.ExitCode == 0, send.Err.constData());
    QVERIFY2(send.Out.contains("all answered"), send.Out.constData());
}

void TestCtlClaims::noEchoesLostOrCut_data()
{
    QTest::addColumn<SimulatorOptions>("options");
    SimulatorOptions dropped;
    dropped.NoEchoes = true;
    dropped.DropEvery = 6;
    QTest::newRow("every 6th dropped") << dropped;
    // The longer replies (tone, limits, names) lose their end.
    SimulatorOptions cut;
    cut.NoEchoes = true;
    cut.CutReplies = 24;
    QTest::newRow("long ones cut") << cut;
}

// Replies lost or cut on a mixer whose lead-ins echo nothing: each setting
// the file gets is the mixer's, or is named as not read; none is a value
// the mixer does not hold.
void TestCtlClaims::noEchoesLostOrCut()
{
    QFETCH(SimulatorOptions, options);
    DeviceConfig edited;
    QVERIFY(!EditedSample(edited).isEmpty());
    Mixer mixer;
    mixer.Simulator.SetConfig(edited);
    mixer.Simulator.Options() = options;

    // The whole mixer: a number the read cannot go on without is among
    // what is unsure, so the read stops and writes nothing.
    const QString whole = m_dir.filePath(QStringLiteral("whole.qvx"));
    const CtlRun all = RunHere({"read", "--port", SimPort, "-o", whole}, mixer.Environment());
    QVERIFY2(all.ExitCode == 3, all.Err.constData());
    QVERIFY2(all.Err.contains("was not written"), all.Err.constData());
    QVERIFY(!QFile::exists(whole));

    // Zone 3 alone: the file is written, and every setting in which it
    // differs from the mixer is one the tool listed as not read.
    const QString out = m_dir.filePath(QStringLiteral("lost.qvx"));
    QVERIFY(SaveConfigFile(out, DeviceConfig()));
    const CtlRun read =
        RunHere({"read", "--port", SimPort, "-o", out, "--only", "zone", "3", "--json"}, mixer.Environment());
    QVERIFY2(read.ExitCode == 3, read.Out.constData());
    const QJsonObject json = QJsonDocument::fromJson(read.Out).object();
    QStringList notRead;
    for (const QJsonValue &key : json.value(QStringLiteral("not_read")).toArray())
        notRead << key.toString();
    QVERIFY2(!notRead.isEmpty(), read.Out.constData());
    DeviceConfig saved;
    QVERIFY(OpenConfigFile(out, saved));
    DeviceConfig zone3 = DeviceConfig();
    zone3.Outputs[2] = mixer.Simulator.Config().Outputs[2];
    const QList<CtlJsonReport::Difference> differences = CtlKeys::Differences(saved, zone3);
    QVERIFY(!differences.isEmpty());
    for (const CtlJsonReport::Difference &difference : differences)
        QVERIFY2(notRead.contains(difference.Key), qPrintable(difference.Key + QLatin1String(": ") + difference.File));
}

void TestCtlClaims::syncHeldOnlyFromItsQuery_data()
{
    QTest::addColumn<QByteArrayList>("refuse");
    QTest::addColumn<QByteArrayList>("stale");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("exitCode");

    // The level goes in, but its query is refused: not known.
    QTest::newRow("read-back refused") << QByteArrayList{"Z3.MU,LQ"} << QByteArrayList{} << true << 1;
    // The query is answered with the echo of the one before: no answer.
    QTest::newRow("read-back unanswered") << QByteArrayList{} << QByteArrayList{"Z3.MU,LQ"} << true << 1;
    // The write is answered with a stale echo and not carried out, and
    // the read-back refused: nothing shows the level held.
    QTest::newRow("never applied, read-back refused")
        << QByteArrayList{"Z3.MU,LQ"} << QByteArrayList{"Z3.MU,L20"} << false << 3;
}

// sync takes a setting sent as held only from its own read-back query's
// frame: a refused or unanswered one leaves it not known, named, and the
// run fails.
void TestCtlClaims::syncHeldOnlyFromItsQuery()
{
    QFETCH(QByteArrayList, refuse);
    QFETCH(QByteArrayList, stale);
    QFETCH(bool, applied);
    QFETCH(int, exitCode);
    DeviceConfig edited;
    const QString file = EditedSample(edited);
    QVERIFY(!file.isEmpty());
    Mixer mixer;
    mixer.Simulator.SetConfig(Sample());
    mixer.Simulator.Options().RefusePrefixes = refuse;
    mixer.Simulator.Options().StalePrefixes = stale;

    const CtlRun run = RunHere({"sync", file, "--port", SimPort}, mixer.Environment());
    QVERIFY2(run.ExitCode == exitCode, run.Err.constData());
    QVERIFY2(!run.Out.contains("Read back: the QVR-1 holds"), run.Out.constData());
    QVERIFY2(run.Err.contains("is not known to be held: Zone 3 Level."), run.Err.constData());
    QCOMPARE(mixer.Simulator.Config().Outputs[2].Level, applied ? edited.Outputs[2].Level : Sample().Outputs[2].Level);
    QCOMPARE(mixer.Simulator.Config().Groups[0], edited.Groups[0]);
}

// A frame left on the line from before comes ahead of the version reply:
// the version reply is the version query's own, and is read.
void TestCtlClaims::leftoverFrameBeforeTheVersion()
{
    for (const QByteArray leftover : {"<Z1.MU,LQ/>", "<SY,SD/>"}) {
        Mixer mixer;
        mixer.Simulator.SetVersion("1.07");
        mixer.Simulator.Receive(leftover, 0);
        const CtlRun run = RunHere({"version", "--port", SimPort}, mixer.Environment());
        QVERIFY2(run.ExitCode == 0, run.Err.constData());
        QVERIFY2(run.Out.contains("1.07"), run.Out.constData());
    }
}

void TestCtlClaims::nameWithAMark_data()
{
    QTest::addColumn<bool>("noEchoes");
    QTest::newRow("echoes") << false;
    QTest::newRow("no echoes") << true;
}

// A name with a "!" in it is sent, answered and read back as that name; a
// refusal of the name query is still a refusal.
void TestCtlClaims::nameWithAMark()
{
    QFETCH(bool, noEchoes);
    DeviceConfig named = Sample();
    named.Outputs[2].Name = "Hi!";
    named.Inputs[0].Name = "!Bar";
    const QString file = m_dir.filePath(QStringLiteral("named.qvx"));
    QVERIFY(SaveConfigFile(file, named));
    Mixer mixer;
    mixer.Simulator.Options().NoEchoes = noEchoes;

    const CtlRun send = RunHere({"send", file, "--port", SimPort}, mixer.Environment());
    QVERIFY2(send.ExitCode == 0, send.Err.constData());
    QVERIFY2(send.Out.contains("all answered"), send.Out.constData());
    QCOMPARE(mixer.Simulator.Config().Outputs[2].Name, QByteArray("Hi!"));

    // "!Bar" reads as a refusal of its query: not read, never "!Bar".
    const CtlRun verify = RunHere({"verify", file, "--port", SimPort}, mixer.Environment());
    QVERIFY2(verify.ExitCode == 1, verify.Err.constData());
    QVERIFY2(verify.Err.contains("Input 1 Name") && !verify.Err.contains("Zone 3 Name"), verify.Err.constData());
    QCOMPARE(verify.Out, QByteArray());

    mixer.Simulator.Options().RefusePrefixes = {"Z3,LQ"};
    const CtlRun refused = RunHere({"verify", file, "--port", SimPort}, mixer.Environment());
    QVERIFY2(refused.ExitCode == 1, refused.Err.constData());
    QVERIFY2(refused.Err.contains("Zone 3 Name"), refused.Err.constData());
}

// verify of an early mixer says what it could not compare, setting by
// setting, beside its "holds"; --json lists them by key.
void TestCtlClaims::earlyMixerNamesWhatItCannotCompare()
{
    Mixer mixer;
    mixer.Simulator.SetVersion("1.04");
    mixer.Simulator.SetConfig(Sample());
    const CtlRun verify =
        RunHere({"verify", Data("sample.qvx"), "--only", "zone", "3", "--port", SimPort}, mixer.Environment());
    QVERIFY2(verify.ExitCode == 0, verify.Err.constData());
    QVERIFY2(verify.Err.contains("were not compared (Zone 3 Name)."), verify.Err.constData());
    const CtlRun json = RunHere({"verify", Data("sample.qvx"), "--port", SimPort, "--json"}, mixer.Environment());
    const QJsonArray unreported =
        QJsonDocument::fromJson(json.Out).object().value(QStringLiteral("unreported")).toArray();
    QVERIFY2(unreported.contains(QStringLiteral("zone3.name")) && unreported.contains(QStringLiteral("input8.name")),
             json.Out.constData());
}

// Some answers garbled (cut short), the rest answered: the send fails
// with 3, naming the garbled ones.
void TestCtlClaims::garbledAmongAnswered()
{
    Mixer mixer;
    // The name writes' answers are the long ones.
    mixer.Simulator.Options().CutReplies = 14;
    const CtlRun run =
        RunHere({"send", Data("sample.qvx"), "--only", "zone", "3", "--port", SimPort}, mixer.Environment());
    QVERIFY2(run.ExitCode == 3, run.Err.constData());
    QVERIFY2(run.Err.contains("garbled"), run.Err.constData());
    QVERIFY2(!run.Err.contains("refused"), run.Err.constData());
}

void TestCtlClaims::exitStatus_data()
{
    QTest::addColumn<CtlFaults>("faults");
    QTest::addColumn<int>("status");
    using F = CtlFault;
    QTest::newRow("nothing") << CtlFaults{} << 0;
    QTest::newRow("garbled among answered") << CtlExit::FaultsOf([] {
        TransferReport report;
        UnitReport unit;
        unit.Commands = unit.Sent = 27;
        unit.Answered = 25;
        unit.Garbled = 2;
        report.Units = {unit};
        return report;
    }()) << 3;
    QTest::newRow("usage over everything")
        << CtlFaults{F::Unanswered, F::Refused, F::Interrupted, F::LineLost, F::FileFailed, F::Usage} << 2;
    QTest::newRow("file over the line") << CtlFaults{F::Unanswered, F::Refused, F::LineLost, F::FileFailed} << 5;
    QTest::newRow("port over a stop") << CtlFaults{F::Unanswered, F::Interrupted, F::PortNotOpened} << 4;
    QTest::newRow("line over a stop") << CtlFaults{F::Interrupted, F::LineLost} << 4;
    QTest::newRow("stop over a refusal") << CtlFaults{F::Unanswered, F::Refused, F::Interrupted} << 130;
    QTest::newRow("refusal over no answer") << CtlFaults{F::Unanswered, F::Refused} << 1;
    QTest::newRow("not read over no answer") << CtlFaults{F::Unanswered, F::NotRead} << 1;
    QTest::newRow("differs") << CtlFaults{F::Differs} << 1;
    QTest::newRow("no mixer") << CtlFaults{F::NoMixer} << 1;
    QTest::newRow("no answer alone") << CtlFaults{F::Unanswered} << 3;
}

// The exit status table: of the faults that happened, the first of 2, 5,
// 4, 130, 1, 3 counts.
void TestCtlClaims::exitStatus()
{
    QFETCH(CtlFaults, faults);
    QFETCH(int, status);
    QCOMPARE(CtlExit::Status(faults), status);
}

QVR_TEST_GUILESS_MAIN(TestCtlClaims)
#include "tst_ctlclaims.moc"
