#include <functional>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "ConfigFile.h"
#include "PortNames.h"
#include "SerialCom.h"
#include "SimulatorProcess.h"

namespace {

QByteArray LabelIn(const QByteArray &reply)
{
    // A label reply: "<z1,lq" + label + "/>".
    return reply.size() >= 8 ? reply.mid(6, reply.size() - 8) : QByteArray();
}

// Reads until `done` says so or the deadline has passed; what came.
QByteArray ReadUntil(SerialCom &port, const std::function<bool(const QByteArray &)> &done)
{
    QByteArray got;
    const QDeadlineTimer deadline(10000);
    while (!done(got) && !deadline.hasExpired())
        got += port.Read();
    return got;
}

} // namespace

class TestSimulatorPty : public QObject
{
    Q_OBJECT

private slots:
    void piecesOverThePort();
    void loadSaveAndLink();
    void flood();
    void silentWrites();
    void cutReplies();
    void lineSpeed();
    void traceHidesTheKey();
};

void TestSimulatorPty::piecesOverThePort()
{
    SimulatorProcess sim({QStringLiteral("--trace")});
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    SetPortDevice(1, sim.Device());

    SerialCom port;
    QVERIFY(port.Open(1));
    SteadyClock clock;
    CommandChannel channel(port, clock);

    // "<Z1,L=" + 25 characters + "/>": 33 characters, three pieces.
    const QByteArray name = "Garden Terrace West Wing.";
    const QByteArray paced = "Z1,L=" + name;
    QCOMPARE(CommandChannel::Frame(paced).size(), 33);
    channel.SendCommand(paced, ModeSend);
    QCOMPARE(channel.LastReply(), "<" + paced.toLower() + "/>");
    channel.SendCommand("Z1,LQ", ModeSend);
    QCOMPARE(LabelIn(channel.LastReply()), name);

    // The same length written in one go overruns the mixer's buffer.
    const QByteArray unpaced = CommandChannel::Frame("Z2,L=" + name);
    QCOMPARE(port.Write(unpaced), qint64(unpaced.size()));
    clock.WaitUntil(clock.NowMs() + CommandChannel::ReplyWaitMs);
    const QByteArray refusal = port.Read();
    QVERIFY2(refusal.contains('!'), refusal.constData());
    channel.SendCommand("Z2,LQ", ModeSend);
    QCOMPARE(LabelIn(channel.LastReply()), QByteArray("Zone 2"));

    // The program opens the port again (another port picked, then this one).
    port.Close();
    QVERIFY(port.Open(1));
    channel.SendCommand("Z1,LQ", ModeSend);
    QCOMPARE(LabelIn(channel.LastReply()), name);

    sim.Stop();
    const ArrivalStream stream = ParseTrace(sim.StandardError());
    const qsizetype start = stream.Bytes.indexOf(CommandChannel::Frame(paced));
    QVERIFY2(start >= 0, stream.Bytes.constData());
    for (int piece = 1; piece <= 2; ++piece) {
        const qsizetype first = start + piece * CommandChannel::PieceLength;
        const qint64 gap = stream.AtMs.at(first) - stream.AtMs.at(first - 1);
        QVERIFY2(gap >= CommandChannel::PiecePauseMs - 50, qPrintable(QString::number(gap)));
    }
}

void TestSimulatorPty::loadSaveAndLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString loaded = dir.filePath(QStringLiteral("start.qvx"));
    const QString saved = dir.filePath(QStringLiteral("end.qvx"));
    const QString link = dir.filePath(QStringLiteral("ttyQVR"));

    DeviceConfig start;
    start.Inputs[3].Name = "Bar";
    start.System.EMLevel = 12;
    QVERIFY(SaveConfigFile(loaded, start));

    SimulatorProcess sim({QStringLiteral("--load"), loaded, QStringLiteral("--save"), saved, QStringLiteral("--link"),
                          link, QStringLiteral("--version"), QStringLiteral("1.04")});
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.Device());

    SerialCom port;
    QVERIFY(port.OpenDevice(link));
    SteadyClock clock;
    CommandChannel channel(port, clock);
    channel.SendCommand("SY,VQ", ModeSend);
    QCOMPARE(channel.LastReply().mid(10, 4), QByteArray("1.04"));
    channel.SendCommand("SY.EM,Q", ModeSend);
    QVERIFY2(channel.LastReply().endsWith(", l=12/>"), channel.LastReply().constData());
    channel.SendCommand("L4,L=Terrace", ModeSend);
    port.Close();

    // A clean exit is what writes --save and removes the link.
    QVERIFY(sim.Stop());
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());

    DeviceConfig end;
    QVERIFY(OpenConfigFile(saved, end));
    DeviceConfig expected = start;
    expected.Inputs[3].Name = "Terrace";
    QVERIFY(end == expected);
}

void TestSimulatorPty::flood()
{
    SimulatorProcess sim({QStringLiteral("--flood")});
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    SetPortDevice(1, sim.Device());
    SerialCom port;
    QVERIFY(port.Open(1));

    // Unasked: "A"s, and more than the line's buffers hold.
    const int enough = 200000;
    const QByteArray unasked = ReadUntil(port, [](const QByteArray &got) { return got.size() >= enough; });
    QVERIFY2(unasked.size() >= enough, qPrintable(QString::number(unasked.size())));
    QCOMPARE(unasked, QByteArray(unasked.size(), 'A'));

    // Asked: the reply comes whole among them.
    const QByteArray reply = "<sy,vq=sw:1.05/>";
    QCOMPARE(port.Write("<SY,VQ/>"), qint64(8));
    QByteArray stream = ReadUntil(port, [&reply](const QByteArray &got) { return got.contains(reply); });
    const qsizetype at = stream.indexOf(reply);
    QVERIFY2(at >= 0, qPrintable(QString::number(stream.size())));
    stream.remove(at, reply.size());
    QCOMPARE(stream, QByteArray(stream.size(), 'A'));
    port.Close();
    QVERIFY(sim.Stop());
}

// A write is carried out without an answer; the query after it answers
// with what the write set.
void TestSimulatorPty::silentWrites()
{
    SimulatorProcess sim({QStringLiteral("--silent-writes")});
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    SerialCom port;
    QVERIFY(port.OpenDevice(sim.Device()));
    QCOMPARE(port.Write("<Z3.MU,L20/>"), qint64(12));
    QCOMPARE(port.Write("<Z3.MU,LQ/>"), qint64(11));
    const QByteArray got = ReadUntil(port, [](const QByteArray &read) { return read.contains("/>"); });
    QVERIFY2(got.startsWith("<z3.mu,lq") && got.contains("20"), got.constData());
    QVERIFY(!got.contains("z3.mu,l20"));
    port.Close();
    QVERIFY(sim.Stop());
}

void TestSimulatorPty::cutReplies()
{
    SimulatorProcess sim({QStringLiteral("--cut"), QStringLiteral("5")});
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    SetPortDevice(1, sim.Device());
    SerialCom port;
    QVERIFY(port.Open(1));

    // Each query gets its first five bytes and nothing of the rest, or the
    // second would begin with what was left of the first.
    for (int query = 0; query < 2; ++query) {
        QCOMPARE(port.Write("<SY,VQ/>"), qint64(8));
        QCOMPARE(ReadUntil(port, [](const QByteArray &got) { return got.size() >= 5; }), QByteArray("<sy,v"));
    }
}

// At the line's speed a reply goes a character about every millisecond: the
// trace never shows more characters gone than the time since the command
// came allows (a busy machine sends them later, never sooner).
void TestSimulatorPty::lineSpeed()
{
    SimulatorProcess sim({QStringLiteral("--baud"), QStringLiteral("--trace")});
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    SerialCom port;
    QVERIFY(port.OpenDevice(sim.Device()));
    QCOMPARE(port.Write("<SY,VQ/>"), qint64(8));
    const QByteArray reply = "<sy,vq=sw:1.05/>";
    QCOMPARE(ReadUntil(port, [](const QByteArray &got) { return got.contains("/>"); }), reply);
    port.Close();
    QVERIFY(sim.Stop());

    qint64 cameAt = -1;
    QByteArray sent;
    int chunks = 0;
    for (const QByteArray &line : sim.StandardError().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4)
            continue;
        const qint64 at = fields.at(1).toLongLong();
        if (fields.at(0) == "rx" && cameAt < 0)
            cameAt = at;
        if (fields.at(0) != "tx")
            continue;
        sent += line.mid(fields.at(0).size() + fields.at(1).size() + fields.at(2).size() + 3);
        ++chunks;
        // 960 characters a second; the trace counts whole milliseconds.
        QVERIFY2(at - cameAt + 1 >= sent.size() * 1000 / 960,
                 qPrintable(QStringLiteral("%1 characters %2 ms after the command").arg(sent.size()).arg(at - cameAt)));
    }
    QCOMPARE(sent, reply);
    QVERIFY(chunks > 1);
}

// The trace shows a key change and the mixer's answer with the digits
// hidden, as the program's log does, also when the command comes in two
// writes.
void TestSimulatorPty::traceHidesTheKey()
{
    SimulatorProcess sim({QStringLiteral("--trace")});
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    SerialCom port;
    QVERIFY(port.OpenDevice(sim.Device()));
    SteadyClock clock;
    // Whole, then split in the middle of the digits.
    QCOMPARE(port.Write("<SY,K57681234/>"), qint64(15));
    QVERIFY(!ReadUntil(port, [](const QByteArray &got) { return got.contains("/>"); }).isEmpty());
    QCOMPARE(port.Write("<SY,K1234"), qint64(9));
    clock.WaitUntil(clock.NowMs() + 150);
    QCOMPARE(port.Write("5768/>"), qint64(6));
    QVERIFY(!ReadUntil(port, [](const QByteArray &got) { return got.contains("/>"); }).isEmpty());
    // In lower case, and with blanks in it.
    for (const QByteArray &command : {QByteArray("<sy,k24681357/>"), QByteArray("<S Y, K 2468 1357/>")}) {
        QCOMPARE(port.Write(command), qint64(command.size()));
        QVERIFY(!ReadUntil(port, [](const QByteArray &got) { return got.contains("/>"); }).isEmpty());
    }
    sim.Stop();

    // "rx <ms> <count> <bytes>": only the bytes, since a time may hold
    // any digits.
    QByteArray shown;
    for (const QByteArray &line : sim.StandardError().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 4 && (fields.at(0) == "rx" || fields.at(0) == "tx"))
            shown += line.mid(fields.at(0).size() + fields.at(1).size() + fields.at(2).size() + 3) + '\n';
    }
    QVERIFY2(shown.contains("<SY,K********/>"), shown.constData());
    QVERIFY2(shown.contains("<SY,K****"), shown.constData());
    QVERIFY2(shown.contains("<sy,k********/>"), shown.constData());
    QVERIFY2(shown.contains("<S Y, K **** ****/>"), shown.constData());
    for (const char *digits : {"5768", "1234", "2468", "1357"})
        QVERIFY2(!shown.contains(digits), shown.constData());
}

QVR_TEST_GUILESS_MAIN(TestSimulatorPty)
#include "tst_simpty.moc"
