#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "MixerSamples.h"
#include "MixerSimulator.h"
#include "SimulatorLine.h"
#include "Transfers.h"

// The whole Send All to the simulated mixer in virtual time: its pieces,
// pauses and order as the mixer takes them, in the time the line's timing
// rules give it. tst_sendall_e2e sends its first units over a real line.
class TestSendAllSim : public QObject
{
    Q_OBJECT

private slots:
    void mixerHoldsWhatWasSent();
};

void TestSendAllSim::mixerHoldsWhatWasSent()
{
    MixerSimulator mixer;
    VirtualClock clock;
    SimulatorLine line(mixer, clock);
    CommandChannel channel(line, clock);
    const DeviceConfig sent = InstalledSample();
    const Transfers::TransferPlan plan =
        Transfers::Plan([&sent](CommandChannel &c) { return Transfers::SendAll(c, sent); });
    QVERIFY(plan.Check);

    const Result result = Transfers::SendAll(channel, sent);
    QVERIFY2(result, qPrintable(result.Message));
    QCOMPARE(channel.ReceiveBuffer().size(), plan.Commands);
    QCOMPARE(mixer.FramesReceived(), plan.Commands);
    QCOMPARE(clock.NowMs(), plan.BudgetMs);
    // The mixer echoes every write command; one it got garbled, its pieces
    // too close together, or could not take, it answers with "!".
    for (const QByteArray &reply : channel.ReceiveBuffer())
        QVERIFY2(!reply.isEmpty() && !reply.contains('!'), reply.constData());

    const DeviceConfig &holding = mixer.Config();
    QCOMPARE(holding.Outputs, sent.Outputs);
    QCOMPARE(holding.Eq, sent.Eq);
    QCOMPARE(holding.Groups, sent.Groups);
    QCOMPARE(holding.Inputs, sent.Inputs);
    SystemSettings system = holding.System;
    system.DeviceVersion = sent.System.DeviceVersion;
    QCOMPARE(system, sent.System);
}

QVR_TEST_GUILESS_MAIN(TestSendAllSim)
#include "tst_sendall_sim.moc"
