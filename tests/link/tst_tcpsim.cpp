#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "LineDevicePort.h"
#include "LineWorker.h"
#include "PortNames.h"
#include "ReadBack.h"
#include "SimulatorProcess.h"
#include "TcpPort.h"
#include "Transfers.h"

namespace {

// Away from the defaults in zone 3 and in the system settings, the parts
// the read-back below asks for.
DeviceConfig Installed()
{
    DeviceConfig c;
    OutputSettings &zone = c.Outputs[2];
    zone.Name = "Terrace Bar";
    zone.MicEnables = 0b0101;
    zone.MicPriorities = 0b0100;
    zone.PriorityInput = 6;
    zone.LineEnables = 0b10110011;
    zone.Source = 5;
    zone.Level = 31;
    zone.PageTrigger = 2;
    zone.MaxLevel = 4;
    zone.MinLevel = 47;
    c.Eq[2] = {3, 12, 9};
    SystemSettings &s = c.System;
    s.MicGates = 0b0110;
    s.MicPriorityAttenuation = 21;
    s.MicPriorityHold = 8;
    s.PagingMicOffset = 5;
    s.AccessContactsInput = false;
    s.PMPriorityAttenuation = 33;
    s.PMPriorityRelease = 7;
    s.LinePriorityHold = 2;
    s.PowerUpMode = 1;
    s.ZoneOffset = 11;
    s.EMLevel = 40;
    s.EMSource = 9;
    return c;
}

// The program's line thread with the port the window makes, seen from the
// test: jobs run as the window runs them, and the test hears of every
// exchange on the line thread the moment it has happened.
class ProgramLine
{
public:
    ProgramLine()
    {
        auto port = std::make_unique<LineDevicePort>();
        m_port = port.get();
        m_worker = std::make_unique<LineWorker>(std::move(port), nullptr);
        QObject::connect(
            m_worker.get(), &LineWorker::Progress, m_worker.get(),
            [this](int done, int, qint64) {
                if (OnExchange)
                    OnExchange(done);
            },
            Qt::DirectConnection);
    }

    Result Run(const LineJob &job) { return m_worker->RunSync(job); }
    // Only inside a job: the port belongs to the line thread.
    LineDevicePort &Port() { return *m_port; }

    std::function<void(int)> OnExchange;

private:
    LineDevicePort *m_port = nullptr;
    std::unique_ptr<LineWorker> m_worker;
};

Result Opened(bool ok, const LineDevicePort &port)
{
    return ok ? Result::Success() : Result::Failure(port.OpenError());
}

} // namespace

// The program and the simulated mixer over the loopback network, as with a
// mixer behind a serial device server, in real time.
class TestTcpSimulator : public QObject
{
    Q_OBJECT

private slots:
    void readBackThroughComPort();
    void secondProgramWaitsItsTurn();
    void mixerGoneMidTransfer();
    void deviceServerModes_data();
    void deviceServerModes();
};

// COM2 assigned to the address as in Port Devices, opened by the line
// thread, which has no event loop; a zone and the system settings read
// back whole.
void TestTcpSimulator::readBackThroughComPort()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("installed.qvx"));
    const DeviceConfig installed = Installed();
    QVERIFY(SaveConfigFile(file, installed));
    SimulatorProcess sim({QStringLiteral("--load"), file}, SimulatorProcess::Line::Network);
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    SetPortDevice(2, sim.Device());

    ProgramLine line;
    DeviceConfig config;
    QElapsedTimer timer;
    timer.start();
    const Result read = line.Run([&](CommandChannel &c) {
        if (Result opened = Opened(line.Port().Open(2), line.Port()); !opened)
            return opened;
        if (line.Port().Device() != sim.Device())
            return Result::Failure(QStringLiteral("opened ") + line.Port().Device());
        if (Result version = ReadBack::QueryVersion(c, config); !version)
            return version;
        if (Result zone = ReadBack::ReadOutputSettings(c, config, 3); !zone)
            return zone;
        return ReadBack::ReadSystemSettings(c, config);
    });
    qInfo("Version, zone 3 and the system settings read in %lld ms", timer.elapsed());
    QVERIFY2(read, qPrintable(read.Message));

    QCOMPARE(config.System.DeviceVersion, QByteArray("1.05"));
    QCOMPARE(config.Outputs[2], installed.Outputs[2]);
    QCOMPARE(config.Eq[2], installed.Eq[2]);
    SystemSettings expected = installed.System;
    expected.DeviceVersion = "1.05";
    QCOMPARE(config.System, expected);
}

// The device server carries one line: a second program gets its connection
// but no mixer until the first has gone, and then what it sent meanwhile
// reaches the mixer.
void TestTcpSimulator::secondProgramWaitsItsTurn()
{
    SimulatorProcess sim({}, SimulatorProcess::Line::Network);
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    SteadyClock clock;
    const QByteArray version = "<sy,vq=sw:1.05/>";

    TcpPort first;
    QVERIFY2(first.OpenAddress(sim.Device()), qPrintable(first.OpenError()));
    CommandChannel firstChannel(first, clock);
    firstChannel.SendCommand(ReadBack::VersionQuery, ModeSend);
    QCOMPARE(firstChannel.LastReply(), version);

    TcpPort second;
    QVERIFY2(second.OpenAddress(sim.Device()), qPrintable(second.OpenError()));
    CommandChannel secondChannel(second, clock);
    secondChannel.SendCommand(ReadBack::VersionQuery, ModeSend);
    QCOMPARE(secondChannel.LastReply(), QByteArray());
    firstChannel.SendCommand(ReadBack::VersionQuery, ModeSend);
    QCOMPARE(firstChannel.LastReply(), version);

    // Every query of the second program is answered once it is served, the
    // one that waited too, late, at the start of a later reply.
    first.Close();
    int asked = 1;
    QByteArray answers;
    while (asked < 5 && answers.count(version) < asked) {
        secondChannel.SendCommand(ReadBack::VersionQuery, ModeSend);
        answers += secondChannel.LastReply();
        ++asked;
    }
    QVERIFY2(answers.startsWith(version), answers.constData());
    QCOMPARE(answers.count(version), asked);
    QCOMPARE(answers.size(), asked * version.size());
}

// The mixer's end goes away in the middle of Send System: the send stops
// at the first command the connection shows gone, says where, and the port
// says why it closed. (The network tells of a peer that has gone only at
// the write after it.)
void TestTcpSimulator::mixerGoneMidTransfer()
{
    constexpr int GoneAfter = 2;
    SimulatorProcess sim({}, SimulatorProcess::Line::Network);
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    ProgramLine line;
    QVERIFY(line.Run([&](CommandChannel &) { return Opened(line.Port().OpenDevice(sim.Device()), line.Port()); }));
    line.OnExchange = [&sim](int done) {
        if (done == GoneAfter)
            sim.Kill();
    };

    const DeviceConfig config;
    const Transfers::TransferPlan plan =
        Transfers::Plan([&](CommandChannel &c) { return Transfers::SendSystem(c, config); });
    QByteArrayList replies;
    bool open = true;
    QString reason;
    QElapsedTimer timer;
    timer.start();
    const Result sent = line.Run([&](CommandChannel &c) {
        const Result result = Transfers::SendSystem(c, config);
        replies = c.ReceiveBuffer();
        open = line.Port().IsOpen();
        reason = line.Port().OpenError();
        return result;
    });
    qInfo("Send System with the mixer gone after %d commands took %lld ms", GoneAfter, timer.elapsed());

    QVERIFY(!sent.Ok);
    const QString address = sim.Device();
    QCOMPARE(sent.Message, QStringLiteral("The line to the QVR-1 was lost at command %1 of %2 (<PM,Z0/>) on %3: "
                                          "the system settings were sent in part.")
                               .arg(GoneAfter + 1)
                               .arg(plan.Commands)
                               .arg(address));
    QCOMPARE(replies.size(), GoneAfter + 1);
    for (int i = 0; i < GoneAfter; ++i)
        QVERIFY2(!replies.at(i).isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(replies.constLast().isEmpty());
    QVERIFY(!open);
    QCOMPARE(reason, QStringLiteral("connection closed by %1").arg(address));
    QVERIFY(sim.WaitGone());
}

void TestTcpSimulator::deviceServerModes_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QByteArray>("received");
    QTest::newRow("RFC 2217 sets the line") << "rfc2217" << true << QByteArray("<sy,vq=sw:1.05/>");
    QTest::newRow("Telnet leaves it at 115200") << "telnet" << false << QByteArray();
    // Without Telnet the server's offers (WILL BINARY, WILL SGA, DO BINARY)
    // come as if they were the mixer's.
    QTest::newRow("raw TCP leaves it at 115200")
        << "tcp" << false << QByteArray("\xff\xfb\x00\xff\xfb\x03\xff\xfd\x00", 9);
}

// qvr1sim as a device server's RFC 2217 port whose serial side starts at
// 115200, on the real network: the program that sets the line is
// answered; at 115200 the mixer answers nothing and the trace says why.
void TestTcpSimulator::deviceServerModes()
{
    QFETCH(QString, scheme);
    QFETCH(bool, answered);
    QFETCH(QByteArray, received);

    SimulatorProcess sim({QStringLiteral("--rfc2217"), QStringLiteral("--line-speed"), QStringLiteral("115200"),
                          QStringLiteral("--trace")},
                         SimulatorProcess::Line::Network);
    QVERIFY2(sim.IsReady(), qPrintable(sim.Device()));
    QVERIFY2(sim.Device().startsWith(QLatin1String("rfc2217://")), qPrintable(sim.Device()));
    const QString address = scheme + sim.Device().mid(sim.Device().indexOf(QLatin1String("://")));
    LineDevicePort port;
    QVERIFY2(port.OpenDevice(address), qPrintable(port.OpenError()));
    SteadyClock clock;
    CommandChannel channel(port, clock);
    channel.SendCommand(ReadBack::VersionQuery, ModeSend);
    channel.Settle(500);
    port.Close();
    // Through Telnet the reply alone, without a byte of Telnet, or nothing.
    QCOMPARE(channel.ReceiveBuffer().join(), received);
    QVERIFY(sim.Stop());
    const QByteArray trace = sim.StandardError();
    QCOMPARE(trace.contains("line ") && trace.contains("9600 baud, 8 data bits, no parity, 1 stop bit"), answered);
    QCOMPARE(trace.contains("at 115200 baud, 8 data bits, no parity, 1 stop bit: the mixer hears noise and "
                            "answers nothing"),
             !answered);
}

QVR_TEST_GUILESS_MAIN(TestTcpSimulator)
#include "tst_tcpsim.moc"
