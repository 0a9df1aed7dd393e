#include <QTemporaryDir>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "Transfers.h"

#if __has_include("MixerSimulator.h")
#include "SerialCom.h"
#include "SimulatorProcess.h"
#define QVR1_HAVE_SIMULATOR 1
#endif

namespace {

// Away from the defaults in every field Send All carries, and with the
// kinds of body that are easy to get wrong on the line: names of 16 and of
// 10 characters (pieces of 16 and a last piece of one), a Latin-1 letter,
// an empty name, None as priority input, groups with and without members.
// Fields Send All never carries (stereo of zones 3-8, the zone-only fields
// of groups) keep their defaults, as the mixer keeps its own.
DeviceConfig Installed()
{
    DeviceConfig c;
    for (int o = 0; o < OutputCount; ++o) {
        OutputSettings &out = c.Outputs[o];
        out.MicEnables = (o * 5 + 3) & 0xF;
        out.MicPriorities = out.MicEnables & (o % 2 ? 0x9 : 0x6);
        out.PriorityInput = (o * 2) % 9;
        out.LineEnables = 0xFF ^ (1 << (o % 8));
        out.Source = 7 - o % 8;
        out.Level = o == 6 ? 62 : 10 + 2 * o;
        if (IsZone(o)) {
            out.MaxLevel = o;
            out.MinLevel = o == 1 ? 62 : 50 + o;
            out.PageTrigger = o % 3;
            c.Eq[o] = {14 - o, o * 2, (o + 4) % 15};
        }
    }
    c.Outputs[0].Name = "Caf\xe9 Terrace";
    c.Outputs[0].Stereo = false;
    c.Outputs[3].Name = "Function Room 12";
    c.Outputs[4].Name = "";
    c.Outputs[8].Name = "Ground Fl";
    c.Outputs[8].Name += 'r';
    c.Groups[0] = {0x0F, true};
    c.Groups[1] = {0, true};
    c.Groups[3] = {0xA4, false};
    for (int i = 0; i < InputCount; ++i) {
        c.Inputs[i].Name = "Source " + QByteArray::number(i + 1);
        c.Inputs[i].Gain = (i * 7) % 25;
    }
    c.Inputs[2].Name = "Background Music";
    SystemSettings &s = c.System;
    s.MicGates = 0x9;
    s.MicPriorityAttenuation = 12;
    s.MicPriorityHold = 4;
    s.MicPriorityRelease = 9;
    s.PagingMicOffset = 11;
    s.AccessContactsInput = false;
    s.PMPriorityAttenuation = 40;
    s.PMPriorityHold = 11;
    s.PMPriorityRelease = 2;
    s.LinePriorityHold = 0;
    s.LinePriorityRelease = 5;
    s.PowerUpMode = 2;
    s.ZoneOffset = 7;
    s.MuteContactsNO = false;
    s.EMLevel = 33;
    s.EMSource = 6;
    return c;
}

} // namespace

class TestSendAllE2e : public QObject
{
    Q_OBJECT

private slots:
    void mixerHoldsWhatWasSent();
};

// The one whole Send All over a real line in the suite (about 80 s).
void TestSendAllE2e::mixerHoldsWhatWasSent()
{
#ifndef QVR1_HAVE_SIMULATOR
    QSKIP("The mixer simulator is not part of this build.");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString held = dir.filePath(QStringLiteral("held.qvx"));
    SimulatorProcess simulator({QStringLiteral("--save"), held});
    QVERIFY(!simulator.Device().isEmpty());

    SerialCom line;
    QVERIFY(line.OpenDevice(simulator.Device()));
    SteadyClock clock;
    CommandChannel channel(line, clock);
    const DeviceConfig sent = Installed();
    const Transfers::TransferPlan plan = Transfers::Plan([&sent](CommandChannel &c) { return Transfers::SendAll(c, sent); });
    QVERIFY(plan.Check);

    const qint64 start = clock.NowMs();
    const Result result = Transfers::SendAll(channel, sent);
    const qint64 elapsed = clock.NowMs() - start;
    QVERIFY2(result, qPrintable(result.Message));
    QCOMPARE(channel.ReceiveBuffer().size(), plan.Commands);
    // Every pause of the timing rules was really taken.
    QVERIFY2(elapsed >= plan.BudgetMs, qPrintable(QStringLiteral("%1 ms < %2 ms").arg(elapsed).arg(plan.BudgetMs)));
    // The mixer echoes every write command; a garbled or refused one answers "!".
    for (const QByteArray &reply : channel.ReceiveBuffer())
        QVERIFY2(!reply.isEmpty() && !reply.contains('!'), reply.constData());

    line.Close();
    QVERIFY(simulator.Stop());
    DeviceConfig holding;
    QVERIFY(OpenConfigFile(held, holding));
    QCOMPARE(holding.Outputs, sent.Outputs);
    QCOMPARE(holding.Eq, sent.Eq);
    QCOMPARE(holding.Groups, sent.Groups);
    QCOMPARE(holding.Inputs, sent.Inputs);
    QCOMPARE(holding.System, sent.System);
#endif
}

QTEST_GUILESS_MAIN(TestSendAllE2e)
#include "tst_sendall_e2e.moc"
