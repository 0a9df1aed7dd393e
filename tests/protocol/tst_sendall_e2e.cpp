#include <QTemporaryDir>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "LinePort.h"
#include "MixerSamples.h"
#include "Transfers.h"

#if __has_include("MixerSimulator.h")
#include "SerialCom.h"
#include "SimulatorProcess.h"
#define QVR1_HAVE_SIMULATOR 1
#endif

namespace {

// The serial port with the moment each call began and ended.
class TimedLine final : public LinePort
{
public:
    struct Call
    {
        bool Write;
        qint64 StartMs;
        qint64 EndMs;
        QByteArray Bytes;
    };

    TimedLine(LinePort &line, Clock &clock)
        : m_line(line)
        , m_clock(clock)
    {
    }

    bool Open(int port) override { return m_line.Open(port); }
    void Close() override { m_line.Close(); }
    bool IsOpen() const override { return m_line.IsOpen(); }
    qint64 Write(const QByteArray &bytes) override
    {
        const qint64 start = m_clock.NowMs();
        const qint64 written = m_line.Write(bytes);
        Calls.append({true, start, m_clock.NowMs(), bytes});
        return written;
    }
    QByteArray Read() override
    {
        const qint64 start = m_clock.NowMs();
        const QByteArray read = m_line.Read();
        Calls.append({false, start, m_clock.NowMs(), read});
        return read;
    }

    QList<Call> Calls;

private:
    LinePort &m_line;
    Clock &m_clock;
};

} // namespace

// Send All over a real line, in real time: the serial port against qvr1sim
// on a pseudo-terminal, cancelled once zone 1, its pause and one command of
// zone 2 have gone, so that it takes seconds rather than 80. The whole
// transfer, its order and its time are proven in virtual time
// (tst_transfers, tst_sendall_sim).
class TestSendAllE2e : public QObject
{
    Q_OBJECT

private slots:
    void piecesAndPausesOnTheLine();
};

void TestSendAllE2e::piecesAndPausesOnTheLine()
{
#ifndef QVR1_HAVE_SIMULATOR
    QSKIP("The mixer simulator is not part of this build.");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString held = dir.filePath(QStringLiteral("held.qvx"));
    SimulatorProcess simulator({QStringLiteral("--save"), held});
    QVERIFY(!simulator.Device().isEmpty());

    SerialCom serial;
    QVERIFY(serial.OpenDevice(simulator.Device()));
    SteadyClock clock;
    TimedLine line(serial, clock);
    CommandChannel channel(line, clock);
    const DeviceConfig sent = InstalledSample();
    QByteArrayList stream;
    QVERIFY(CommandExport::RecordSendAll(sent, stream));
    const int zone1 =
        Transfers::Plan([&sent](CommandChannel &c) { return Transfers::SendOutput(c, sent, 0); }).Commands;
    // Zone 1's label goes out in two pieces.
    QVERIFY(stream.at(0).size() > CommandChannel::PieceLength);

    channel.SetExchangeObserver([&channel, zone1](const QByteArray &) {
        if (channel.ReceiveBuffer().size() == zone1 + 1)
            channel.RequestCancel();
    });
    const Result result = Transfers::SendAll(channel, sent);
    QCOMPARE(result.Message, QStringLiteral("Send All was cancelled after %1 of %2 commands: zone 1 was sent, zone 2 "
                                            "in part, the rest not.")
                                 .arg(zone1 + 1)
                                 .arg(stream.size()));
    // The mixer echoes every write command; one it got garbled (pieces too
    // close together) or could not take, it answers with "!".
    QCOMPARE(channel.ReceiveBuffer().size(), zone1 + 1);
    for (const QByteArray &reply : channel.ReceiveBuffer())
        QVERIFY2(!reply.isEmpty() && !reply.contains('!'), reply.constData());

    // What went out, call by call: each command in pieces of 16 with 250 ms
    // after each, 100 ms before its read, and 500 ms after zone 1. Lower
    // bounds only: a busy machine makes every wait longer, never shorter.
    QByteArrayList commands;
    QByteArray framed;
    qint64 lastWriteEnd = 0;
    qint64 lastReadEnd = 0;
    for (qsizetype i = 0; i < line.Calls.size(); ++i) {
        const TimedLine::Call &call = line.Calls.at(i);
        if (!call.Write) {
            QVERIFY2(call.StartMs - lastWriteEnd >= CommandChannel::ReplyWaitMs, qPrintable(commands.constLast()));
            lastReadEnd = call.EndMs;
            continue;
        }
        if (framed.isEmpty() && commands.size() == zone1) {
            QVERIFY2(call.StartMs - lastReadEnd >= Transfers::PauseAfterUnitMs,
                     qPrintable(QString::number(call.StartMs - lastReadEnd)));
        }
        framed += call.Bytes;
        const bool last = framed.endsWith("/>");
        QVERIFY(last ? call.Bytes.size() <= CommandChannel::PieceLength
                     : call.Bytes.size() == CommandChannel::PieceLength);
        if (framed.size() >= CommandChannel::PieceLength) {
            const qint64 next = i + 1 < line.Calls.size() ? line.Calls.at(i + 1).StartMs : clock.NowMs();
            QVERIFY2(next - call.EndMs >= CommandChannel::PiecePauseMs, framed.constData());
        } else {
            QVERIFY(last);
        }
        lastWriteEnd = call.EndMs;
        if (last) {
            commands << framed;
            framed.clear();
        }
    }
    QCOMPARE(commands, stream.mid(0, zone1 + 1));

    serial.Close();
    QVERIFY(simulator.Stop());
    DeviceConfig holding;
    QVERIFY(OpenConfigFile(held, holding));
    QCOMPARE(holding.Outputs[0], sent.Outputs[0]);
    QCOMPARE(holding.Eq[0], sent.Eq[0]);
#endif
}

QVR_TEST_GUILESS_MAIN(TestSendAllE2e)
#include "tst_sendall_e2e.moc"
