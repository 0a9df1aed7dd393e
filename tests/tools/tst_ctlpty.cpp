#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "CtlProcess.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

// qvr1ctl as an installer runs it on a real serial line: the built tool
// against qvr1sim on a pseudo-terminal, in real time. Everything else the
// tool does with a mixer is tested in virtual time in tst_ctlline.
class TestCtlPty : public QObject
{
    Q_OBJECT

private slots:
    void zoneAndVersionOverTheLine();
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

    QVERIFY(sim.Stop());
    DeviceConfig mixer;
    QVERIFY(OpenConfigFile(held, mixer));
    QCOMPARE(mixer.Outputs[2], file.Outputs[2]);
    QCOMPARE(mixer.Eq[2], file.Eq[2]);
}

QTEST_GUILESS_MAIN(TestCtlPty)
#include "tst_ctlpty.moc"
