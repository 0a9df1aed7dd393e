#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "DeviceConfig.h"
#include "SilentPort.h"
#include "SimulatorProcess.h"
#include "TcpPort.h"
#include "Transfers.h"

namespace {

// A computer's timer and the simulator's wake-up can each be a little late;
// the gap between two pieces as the simulator saw it may come out shorter
// than the pause the program took by that much.
constexpr int SchedulingSlackMs = 50;

QByteArrayList Recorded(const DeviceConfig &config, int position)
{
    VirtualClock clock;
    SilentPort unused(clock);
    CommandChannel recorder(unused, clock);
    if (!Commands::SendOutputCommands(recorder, config, position, ModeRecord))
        return {};
    return recorder.RecordedCommands();
}

} // namespace

// Send All to the simulated mixer behind a serial device server, in real
// time: the pieces and pauses reach it over the network as over a serial
// line. Cancelled at the first command of zone 2, so it takes some
// seconds, not 80: zone 1 has a label in pieces and the pause after it.
class TestTcpSendAll : public QObject
{
    Q_OBJECT

private slots:
    void piecesAndPausesArriveAsOnTheLine();
};

void TestTcpSendAll::piecesAndPausesArriveAsOnTheLine()
{
    SimulatorProcess sim({QStringLiteral("--trace")}, SimulatorProcess::Line::Network);
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    TcpPort port;
    QVERIFY2(port.OpenAddress(sim.Device()), qPrintable(port.OpenError()));
    SteadyClock clock;
    CommandChannel channel(port, clock);

    DeviceConfig config;
    config.Outputs[0].Name = "Function Room 12";
    config.Outputs[1].Name = "Bar";
    const QByteArrayList zone1 = Recorded(config, 0);
    const int cancelAt = int(zone1.size() + 1);
    int exchanges = 0;
    channel.SetExchangeObserver([&](const QByteArray &) {
        if (++exchanges == cancelAt)
            channel.RequestCancel();
    });

    const qint64 start = clock.NowMs();
    const Result sent = Transfers::SendAll(channel, config);
    qInfo("Send All cancelled after %d commands, %lld ms", exchanges, clock.NowMs() - start);
    QVERIFY2(sent.Message.contains(QStringLiteral("cancelled after %1 of").arg(cancelAt)), qPrintable(sent.Message));
    QCOMPARE(channel.ReceiveBuffer().size(), cancelAt);
    // The mixer took every command whole: pieces that came too close
    // together would have been refused with "!".
    for (const QByteArray &reply : channel.ReceiveBuffer())
        QVERIFY2(!reply.isEmpty() && !reply.contains('!'), reply.constData());

    port.Close();
    QVERIFY(sim.Stop());
    const ArrivalStream stream = ParseTrace(sim.StandardError());
    QByteArrayList commands = zone1;
    commands << Recorded(config, 1).first();
    // Exactly the commands, byte for byte: nothing added on the way.
    QCOMPARE(stream.Bytes, commands.join());

    qsizetype at = 0;
    for (int c = 0; c < commands.size(); ++c) {
        const QByteArray &framed = commands.at(c);
        if (c > 0) {
            // After the previous command: its last pause if it came in
            // pieces, the wait for the reply, and after each zone the pause
            // of Send All.
            const QByteArray &previous = commands.at(c - 1);
            qint64 least = CommandChannel::ReplyWaitMs;
            if (previous.size() >= CommandChannel::PieceLength)
                least += CommandChannel::PiecePauseMs;
            if (c == zone1.size())
                least += Transfers::PauseAfterUnitMs;
            const qint64 gap = stream.AtMs.at(at) - stream.AtMs.at(at - 1);
            QVERIFY2(gap >= least - SchedulingSlackMs,
                     qPrintable(QStringLiteral("%1 ms before %2").arg(gap).arg(QString::fromLatin1(framed))));
        }
        for (qsizetype piece = CommandChannel::PieceLength; piece < framed.size();
             piece += CommandChannel::PieceLength) {
            const qint64 gap = stream.AtMs.at(at + piece) - stream.AtMs.at(at + piece - 1);
            QVERIFY2(gap >= CommandChannel::PiecePauseMs - SchedulingSlackMs,
                     qPrintable(QStringLiteral("%1 ms inside %2").arg(gap).arg(QString::fromLatin1(framed))));
        }
        at += framed.size();
    }
}

QVR_TEST_GUILESS_MAIN(TestTcpSendAll)
#include "tst_tcpsendall.moc"
