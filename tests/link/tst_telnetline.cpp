#include <memory>

#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "DeviceServer.h"
#include "DeviceServerLine.h"
#include "MixerSimulator.h"
#include "ReadBack.h"
#include "ScriptedPort.h"
#include "TelnetLine.h"
#include "Transfers.h"

namespace {

// A name with the byte Telnet reserves (Latin-1 "ÿ", 0xFF) in it.
const QByteArray NameWithFf = QByteArray("Caf") + char(0xFF) + QByteArray(" Bar");

// The raw line as a device server's port in front of the simulated mixer,
// all in virtual time; the Telnet client goes on top.
struct ServedMixer
{
    ServedMixer(DeviceServer::Mode mode, quint32 baud, bool fixedSpeed = false)
        : server(mode, Serial(baud), fixedSpeed)
    {
    }

    static SerialSettings Serial(quint32 baud)
    {
        SerialSettings settings;
        settings.Baud = baud;
        return settings;
    }

    // The program's port: the Telnet client on a line of its own.
    std::unique_ptr<TelnetLine> Client(TelnetLine::Mode mode)
    {
        auto raw = std::make_unique<DeviceServerLine>(mixer, clock, server);
        line = raw.get();
        return std::make_unique<TelnetLine>(std::move(raw), mode, clock, QStringLiteral("rfc2217://10.1.2.3:4001"));
    }

    MixerSimulator mixer;
    VirtualClock clock;
    DeviceServer server;
    DeviceServerLine *line = nullptr; // owned by the client
};

// The raw bytes of a line handed out in pieces of a fixed size, one piece
// a read, and what was written to it.
class PiecesPort final : public LinePort
{
public:
    PiecesPort(const QByteArray &bytes, int piece)
        : m_bytes(bytes)
        , m_piece(piece)
    {
    }

    bool Open(int) override { return true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    qint64 Write(const QByteArray &bytes) override
    {
        Written += bytes;
        return bytes.size();
    }
    QByteArray Read() override
    {
        const QByteArray piece = m_bytes.left(m_piece);
        m_bytes.remove(0, piece.size());
        return piece;
    }

    QByteArray Written;

private:
    QByteArray m_bytes;
    int m_piece;
    bool m_open = true;
};

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes += char(v);
    return bytes;
}

} // namespace

// The Telnet client of a device server's port against the simulator's
// server, in virtual time.
class TestTelnetLine : public QObject
{
    Q_OBJECT

private slots:
    void negotiation_data();
    void negotiation();
    void onlyTheMixersBytesReachTheChannel_data();
    void onlyTheMixersBytesReachTheChannel();
    void lineSpeedDecidesWhetherTheMixerHears_data();
    void lineSpeedDecidesWhetherTheMixerHears();
    void commandsSplitAcrossReads_data();
    void commandsSplitAcrossReads();
};

void TestTelnetLine::negotiation_data()
{
    QTest::addColumn<int>("serverMode"); // -1: a raw port that answers no Telnet
    QTest::addColumn<int>("clientMode");
    QTest::addColumn<int>("boxBaud");
    QTest::addColumn<bool>("fixedSpeed");
    QTest::addColumn<QString>("error"); // empty: opens
    QTest::addColumn<int>("baudAfter");

    const int telnet = int(TelnetLine::Mode::Telnet);
    const int comPort = int(TelnetLine::Mode::ComPort);
    const int telnetServer = int(DeviceServer::Mode::Telnet);
    const int comPortServer = int(DeviceServer::Mode::ComPort);
    QTest::newRow("RFC 2217 sets the box's 115200 to 9600")
        << comPortServer << comPort << 115200 << false << QString() << 9600;
    QTest::newRow("RFC 2217 on a box at 9600") << comPortServer << comPort << 9600 << false << QString() << 9600;
    QTest::newRow("box refuses the option") << telnetServer << comPort << 9600 << false
                                            << "the device server refused the COM port control option (RFC 2217): "
                                               "its port is not in RFC 2217 mode"
                                            << 9600;
    QTest::newRow("box keeps its own speed") << comPortServer << comPort << 115200 << true
                                             << "the device server set the line to 115200 baud, not 9600" << 115200;
    QTest::newRow("raw port given as rfc2217://")
        << -1 << comPort << 9600 << false
        << "the device server did not take up the COM port control option (RFC 2217) within 2 s" << 0;
    QTest::newRow("Telnet leaves the box's speed") << comPortServer << telnet << 115200 << false << QString() << 115200;
    QTest::newRow("Telnet on a Telnet box") << telnetServer << telnet << 9600 << false << QString() << 9600;
    // Nothing can be checked; the line is taken as it is.
    QTest::newRow("raw port given as telnet://") << -1 << telnet << 9600 << false << QString() << 0;
}

// At the start: BINARY both ways, and with RFC 2217 the line set to 9600
// 8N1 and confirmed, all within the 2 s the server is given.
void TestTelnetLine::negotiation()
{
    QFETCH(int, serverMode);
    QFETCH(int, clientMode);
    QFETCH(int, boxBaud);
    QFETCH(bool, fixedSpeed);
    QFETCH(QString, error);
    QFETCH(int, baudAfter);

    ServedMixer served(serverMode < 0 ? DeviceServer::Mode::Telnet : DeviceServer::Mode(serverMode), quint32(boxBaud),
                       fixedSpeed);
    std::unique_ptr<TelnetLine> client;
    if (serverMode < 0) {
        auto raw = std::make_unique<ScriptedPort>(served.clock);
        client = std::make_unique<TelnetLine>(std::move(raw), TelnetLine::Mode(clientMode), served.clock,
                                              QStringLiteral("telnet://10.1.2.3:4001"));
    } else {
        client = served.Client(TelnetLine::Mode(clientMode));
    }
    const qint64 start = served.clock.NowMs();
    const bool opened = client->Negotiate();
    const qint64 took = served.clock.NowMs() - start;

    QVERIFY2(took <= TelnetLine::NegotiationLimitMs + LinePort::ReadTimeoutMs, qPrintable(QString::number(took)));
    QCOMPARE(client->OpenError(), error);
    QCOMPARE(opened, error.isEmpty());
    if (serverMode < 0)
        return;
    QCOMPARE(int(served.server.Line().Baud), baudAfter);
    if (opened) {
        // An answering server takes a few exchanges, not the whole bound.
        QVERIFY2(took < 500, qPrintable(QString::number(took)));
        QVERIFY(client->BinaryBothWays());
        QCOMPARE(int(client->ReportedBaud()), clientMode == int(TelnetLine::Mode::ComPort) ? 9600 : 0);
        QVERIFY(served.server.LineFitsMixer() == (baudAfter == 9600));
    }
}

void TestTelnetLine::onlyTheMixersBytesReachTheChannel_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<bool>("fast");
    QTest::newRow("Telnet") << int(TelnetLine::Mode::Telnet) << false << false;
    QTest::newRow("RFC 2217") << int(TelnetLine::Mode::ComPort) << false << false;
    QTest::newRow("RFC 2217, a modem-state note before every reply") << int(TelnetLine::Mode::ComPort) << true << false;
    // A fast line's read ends with the mixer's frame, the notes taken out.
    QTest::newRow("RFC 2217, notes, fast line") << int(TelnetLine::Mode::ComPort) << true << true;
}

// A name with 0xFF in it goes to the mixer whole and comes back whole; the
// receive buffer holds exactly the mixer's replies, with no negotiation in
// front of the first and no notes among them.
void TestTelnetLine::onlyTheMixersBytesReachTheChannel()
{
    QFETCH(int, mode);
    QFETCH(bool, notes);
    QFETCH(bool, fast);

    ServedMixer served(
        mode == int(TelnetLine::Mode::ComPort) ? DeviceServer::Mode::ComPort : DeviceServer::Mode::Telnet, 9600);
    served.server.SetNotifyEveryReply(notes);
    std::unique_ptr<TelnetLine> client = served.Client(TelnetLine::Mode(mode));
    QVERIFY2(client->Negotiate(), qPrintable(client->OpenError()));
    CommandChannel channel(*client, served.clock);
    channel.SetFastLine(fast);

    DeviceConfig config;
    const qint64 before = served.clock.NowMs();
    QVERIFY(ReadBack::QueryVersion(channel, config));
    QCOMPARE(channel.ReceiveBuffer().constFirst(), QByteArray("<sy,vq=sw:1.05/>"));
    QCOMPARE(served.clock.NowMs() - before, qint64(fast ? 100 : 200));

    config.Outputs[2].Name = NameWithFf;
    config.Outputs[2].Level = 31;
    TransferReport report;
    QVERIFY(Transfers::SendOutput(channel, config, 2, &report));
    QCOMPARE(report.Answered(), report.Sent());
    QCOMPARE(served.mixer.Config().Outputs[2].Name, NameWithFf);
    QCOMPARE(served.mixer.Config().Outputs[2].Level, 31);

    DeviceConfig read;
    QVERIFY(ReadBack::QueryVersion(channel, read));
    QVERIFY(ReadBack::ReadOutputSettings(channel, read, 3));
    QCOMPARE(read.Outputs[2].Name, NameWithFf);
    QCOMPARE(read.Outputs[2], served.mixer.Config().Outputs[2]);
    // Every entry is a frame of the mixer's, whole: one "<", one "/>", and
    // nothing of Telnet (which would show as 0xFF 0xFF or an IAC command).
    for (const QByteArray &reply : channel.ReceiveBuffer()) {
        QVERIFY2(reply.startsWith('<') && reply.endsWith("/>") && reply.count('<') == 1, reply.constData());
        QVERIFY2(!reply.contains(Bytes({0xFF, 0xFF})) && !reply.contains(char(0xFA)), reply.toHex().constData());
    }
    QVERIFY(channel.ReceiveBuffer().join().contains(QByteArray("=") + NameWithFf.toLower()));
}

void TestTelnetLine::lineSpeedDecidesWhetherTheMixerHears_data()
{
    QTest::addColumn<int>("client"); // -1: raw TCP, no Telnet at all
    QTest::addColumn<bool>("answered");
    QTest::newRow("raw TCP leaves the box at 115200") << -1 << false;
    QTest::newRow("Telnet leaves the box at 115200") << int(TelnetLine::Mode::Telnet) << false;
    QTest::newRow("RFC 2217 sets 9600") << int(TelnetLine::Mode::ComPort) << true;
}

// An RFC 2217 box whose serial side is at 115200: only a client that sets
// the line reaches the mixer; the others send it noise, which it ignores.
void TestTelnetLine::lineSpeedDecidesWhetherTheMixerHears()
{
    QFETCH(int, client);
    QFETCH(bool, answered);

    ServedMixer served(DeviceServer::Mode::ComPort, 115200);
    std::unique_ptr<LinePort> port;
    if (client < 0) {
        auto raw = std::make_unique<DeviceServerLine>(served.mixer, served.clock, served.server);
        served.line = raw.get();
        port = std::move(raw);
    } else {
        auto telnet = served.Client(TelnetLine::Mode(client));
        QVERIFY2(telnet->Negotiate(), qPrintable(telnet->OpenError()));
        port = std::move(telnet);
    }
    CommandChannel channel(*port, served.clock);
    DeviceConfig config;
    QCOMPARE(bool(ReadBack::QueryVersion(channel, config)), answered);
    QCOMPARE(served.mixer.FramesReceived() > 0, answered);
    QCOMPARE(served.line->LostToNoise() > 0, !answered);
}

void TestTelnetLine::commandsSplitAcrossReads_data()
{
    QTest::addColumn<int>("piece");
    for (const int piece : {1, 2, 3, 5, 7, 64})
        QTest::addRow("pieces of %d", piece) << piece;
}

// Whatever the reads cut: a doubled 0xFF, a command, a subnegotiation
// (with a doubled 0xFF in it) and a command inside an unfinished one all
// come out as the mixer's bytes alone; a request for an option nobody
// asked for is declined once; bytes written go doubled.
void TestTelnetLine::commandsSplitAcrossReads()
{
    QFETCH(int, piece);

    const QByteArray raw = QByteArray("<z3,lq=Caf") + Bytes({0xFF, 0xFF}) + QByteArray(" B")
                           + Bytes({0xFF, 0xFA, 44, 107, 0xFF, 0xFF, 0xFF, 0xF0}) // modem state 0xFF
                           + QByteArray("ar/>") + Bytes({0xFF, 0xFB, 1})          // WILL ECHO
                           + Bytes({0xFF, 0xF1})                                  // NOP
                           + QByteArray("<sy,vq") + Bytes({0xFF, 0xFA, 44, 106, 0x60, 0xFF, 0xF0})
                           + Bytes({0xFF, 0xFA, 44, 1, 2}) + Bytes({0xFF, 0xFD, 3}) // SB cut by DO SGA
                           + QByteArray("=sw:1.05/>");
    const QByteArray expected = QByteArray("<z3,lq=Caf") + char(0xFF) + QByteArray(" Bar/><sy,vq=sw:1.05/>");

    VirtualClock clock;
    auto pieces = std::make_unique<PiecesPort>(raw, piece);
    PiecesPort *line = pieces.get();
    TelnetLine client(std::move(pieces), TelnetLine::Mode::Telnet, clock, QStringLiteral("telnet://10.1.2.3:23"));
    QByteArray data;
    for (int reads = 0; reads < raw.size() + 2; ++reads)
        data += client.Read();
    QCOMPARE(data.toHex(' '), expected.toHex(' '));
    QCOMPARE(line->Written, Bytes({0xFF, 0xFE, 1}) + Bytes({0xFF, 0xFB, 3})); // DONT ECHO, WILL SGA

    line->Written.clear();
    const QByteArray command = QByteArray("<Z3.L1,Caf") + char(0xFF) + QByteArray("/>");
    QCOMPARE(client.Write(command), qint64(command.size()));
    QCOMPARE(line->Written, QByteArray("<Z3.L1,Caf") + Bytes({0xFF, 0xFF}) + QByteArray("/>"));
}

QVR_TEST_GUILESS_MAIN(TestTelnetLine)
#include "tst_telnetline.moc"
