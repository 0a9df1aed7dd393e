#include <functional>
#include <memory>

#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "DeviceConfig.h"
#include "FaultReplies.h"
#include "LineWorker.h"
#include "MixerSimulator.h"
#include "MixerState.h"
#include "Outcome.h"
#include "PullablePort.h"
#include "ReadBack.h"
#include "ScriptedPort.h"
#include "SimulatorLine.h"
#include "TransferReport.h"
#include "Transfers.h"

namespace {

using Responder = std::function<QByteArray(const QByteArray &command)>;

// The far end of the line: the simulated mixer with its faults, or a port
// that answers every command through `Scripted`, and a cable that may be
// pulled out after an exchange.
struct Peer
{
    SimulatorOptions Options;
    QByteArray MixerVersion = "1.05";
    int PullAfter = 0; // 0: never
    Responder Scripted;
};

// What the program's pages hold before the read.
DeviceConfig Edited()
{
    DeviceConfig config;
    config.Outputs[0].Name = "Reception";
    config.Outputs[0].Level = 20;
    config.Outputs[2].Name = "Kept";
    config.Outputs[6].Level = 40;
    config.Groups[1].Members = 0x15;
    config.Inputs[1].Gain = 0;
    config.Inputs[2].Gain = 4;
    config.System.MicGates = 3;
    config.System.EMLevel = 12;
    return config;
}

// What the simulated mixer holds.
DeviceConfig Held()
{
    DeviceConfig config;
    config.Inputs[0].Name = "Foyer";
    config.Inputs[0].Gain = 3;
    config.Outputs[4].Level = 9;
    config.Outputs[1].Name = "Bar";
    config.Outputs[1].MicEnables = 0x05;
    config.Groups[0] = GroupSettings{0x0C, true};
    config.System.PMPriorityAttenuation = 10;
    config.System.MicGates = 0x05;
    config.System.EMSource = 10;
    return config;
}

// The peer on the far end of a line worker, in virtual time.
struct Rig
{
    explicit Rig(const Peer &peer)
        : Mixer(peer.Options)
    {
        Mixer.SetConfig(Held());
        Mixer.SetVersion(peer.MixerVersion);
        std::unique_ptr<LinePort> port;
        if (peer.Scripted) {
            auto scripted = std::make_unique<ScriptedPort>(Clock);
            scripted->Responder = peer.Scripted;
            port = std::move(scripted);
        } else {
            port = std::make_unique<SimulatorLine>(Mixer, Clock);
        }
        auto cable = std::make_unique<PullablePort>(std::move(port));
        cable->PullAfter = peer.PullAfter > 0 ? peer.PullAfter : -1;
        Cable = cable.get();
        Worker = std::make_unique<LineWorker>(std::move(cable), &Clock);
    }

    Result Run(const LineJob &job) { return Worker->RunSync(job); }

    QByteArrayList ReceiveBuffer()
    {
        QByteArrayList replies;
        // Copying the buffer cannot fail.
        (void)Run([&replies](CommandChannel &c) {
            replies = c.ReceiveBuffer();
            return Result::Success();
        });
        return replies;
    }

    VirtualClock Clock;
    MixerSimulator Mixer;
    PullablePort *Cable = nullptr; // owned by the worker
    // Last, so it is gone before the mixer and the clock it uses.
    std::unique_ptr<LineWorker> Worker;
};

QStringList Names(const DeviceConfig &config, const QList<SettingRef> &settings)
{
    QStringList names;
    for (const SettingRef &setting : settings)
        names << Commands::PartUnits(config, setting.Part).at(setting.Setting).Name;
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Peer)

// A read-back against every kind of misbehaving mixer, through the line
// worker in virtual time, the way the window and qvr1ctl run it.
class TestLineReadBack : public QObject
{
    Q_OBJECT

private slots:
    void endsCompleteOrUnchanged_data();
    void endsCompleteOrUnchanged();
    void everyCommandRefused();
};

void TestLineReadBack::endsCompleteOrUnchanged_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<QByteArray>("versionBefore");
    QTest::addColumn<bool>("sendAttenuation");
    // Commands that went out: the receive buffer's entries.
    QTest::addColumn<int>("commands");
    QTest::addColumn<bool>("versionWarning");
    QTest::addColumn<QByteArray>("versionAfter");
    // Why it stopped; empty when it completed.
    QTest::addColumn<QString>("stopped");
    // Of a complete read-back: the settings that could not be read.
    QTest::addColumn<QStringList>("notRead");

    const auto scripted = [](Responder responder) {
        Peer peer;
        peer.Scripted = std::move(responder);
        return peer;
    };
    const auto simulated = [](auto setUp) {
        Peer peer;
        setUp(peer);
        return peer;
    };
    const auto stoppedAt = [](const char *query, const char *why) {
        return QStringLiteral("Reading stopped at \"%1\": %2 The configuration is unchanged.")
            .arg(QLatin1String(query), QLatin1String(why));
    };
    const char *refused = "the QVR-1 refused the query.";
    const char *unanswered = "the QVR-1 gave no answer.";
    const char *garbled = "the QVR-1's answer was garbled.";
    const QByteArray current = "1.05";
    const QByteArray none;
    // Up to the emergency query, which ends the read-back when its level is
    // no number: all but the four gate queries.
    const int toEmergency = ReadBack::CurrentDeviceCommands - 4;
    const QByteArray emergencyReply = "<sy.em,q=no, s=off, l=20/>";

    // Scripted mixers answering every command alike. "<sy,vq!/>" is a
    // refusal, which names no version: one known before stays, and the
    // read-back goes on to the emergency query, refused too.
    const Responder refusal = FaultReplies::Refusal;
    QTest::newRow("refused, version known") << scripted(refusal) << current << true << toEmergency << true << current
                                            << stoppedAt("SY.EM,Q", refused) << QStringList();
    QTest::newRow("refused, no version yet")
        << scripted(refusal) << none << true << 1 << true << none << stoppedAt("SY,VQ", refused) << QStringList();
    const auto refuseAllBut = [](const QByteArray &version) {
        return Responder([version](const QByteArray &command) {
            return command == "<SY,VQ/>" ? "<sy,vq=sw:" + version + "/>" : FaultReplies::Refusal(command);
        });
    };
    QTest::newRow("refused but the version") << scripted(refuseAllBut("1.05")) << none << true << toEmergency << false
                                             << current << stoppedAt("SY.EM,Q", refused) << QStringList();
    QTest::newRow("refused but the version, early")
        << scripted(refuseAllBut("1.04")) << none << true << ReadBack::EarlyDeviceCommands << false
        << QByteArray("1.04") << stoppedAt("SY.EM,Q", refused) << QStringList();
    const Responder noise = FaultReplies::Noise;
    QTest::newRow("noise, version known") << scripted(noise) << current << true << toEmergency << true << current
                                          << stoppedAt("SY.EM,Q", unanswered) << QStringList();
    QTest::newRow("noise, no version yet")
        << scripted(noise) << none << true << 1 << true << none << stoppedAt("SY,VQ", garbled) << QStringList();
    QTest::newRow("64 marks, version known")
        << scripted([](const QByteArray &) { return QByteArray(64, '!'); }) << current << true << toEmergency << true
        << current << stoppedAt("SY.EM,Q", garbled) << QStringList();
    // Each is the version query's echo, which is answered: a stray.
    QTest::newRow("version reply to every query")
        << scripted([](const QByteArray &) { return QByteArray("<sy,vq=sw:1.05/>"); }) << none << true << toEmergency
        << false << current << stoppedAt("SY.EM,Q", "the QVR-1 gave no answer.") << QStringList();
    QTest::newRow("emergency source l alone")
        << scripted([](const QByteArray &) { return QByteArray("<sy.em,q=nc, s=l, l=3/>"); }) << current << true
        << toEmergency << true << current << stoppedAt("SY.EM,Q", "\"\" is not a number.") << QStringList();

    // The simulated mixer.
    QTest::newRow("silent, no version yet") << simulated([](Peer &p) { p.Options.Silent = true; }) << none << true << 1
                                            << true << none << stoppedAt("SY,VQ", unanswered) << QStringList();
    QTest::newRow("silent, version known")
        << simulated([](Peer &p) { p.Options.Silent = true; }) << current << true << toEmergency << true << current
        << stoppedAt("SY.EM,Q", unanswered) << QStringList();
    QTest::newRow("refusing everything, version known")
        << simulated([](Peer &p) { p.Options.RefusePrefixes = {""}; }) << current << true << toEmergency << true
        << current << stoppedAt("SY.EM,Q", refused) << QStringList();
    // The version sits in the first 64 bytes of its reply, so it is read;
    // the values come out padded and match nothing.
    QTest::newRow("replies longer than a read")
        << simulated([](Peer &p) { p.Options.LongReplies = true; }) << none << true << toEmergency << false << current
        << stoppedAt("SY.EM,Q", qPrintable("\"0" + QString(56, QLatin1Char(' ')) + "\" is not a number."))
        << QStringList();
    QTest::newRow("replies cut, no version yet") << simulated([](Peer &p) { p.Options.CutReplies = 5; }) << none << true
                                                 << 1 << true << none << stoppedAt("SY,VQ", garbled) << QStringList();
    QTest::newRow("replies cut, version known")
        << simulated([](Peer &p) { p.Options.CutReplies = 5; }) << current << true << toEmergency << true << current
        << stoppedAt("SY.EM,Q", garbled) << QStringList();
    QTest::newRow("noise from the simulator")
        << simulated([](Peer &p) { p.Options.NoiseReplies = true; }) << current << true << toEmergency << true
        << current << stoppedAt("SY.EM,Q", unanswered) << QStringList();
    QTest::newRow("pulled out in zone 1")
        << simulated([](Peer &p) { p.PullAfter = 5; }) << none << true << 5 << false << current
        << stoppedAt("Z1.M2,Q", "the line to the QVR-1 was lost.") << QStringList();

    // Each query is parsed from its own frame, also when it comes during
    // the next query's read, or beside a flood of bytes that are none.
    const auto late = [](const QByteArray &version) {
        Peer peer;
        peer.Options.ReplyDelayMs = 300;
        peer.MixerVersion = version;
        return peer;
    };
    QTest::newRow("late, first read-back") << late(current) << none << false << ReadBack::CurrentDeviceCommands << false
                                           << current << QString() << QStringList();
    QTest::newRow("late, version known") << late(current) << current << false << ReadBack::CurrentDeviceCommands
                                         << false << current << QString() << QStringList();
    QTest::newRow("late, early mixer") << late("1.04") << none << false << ReadBack::EarlyDeviceCommands - 1 << false
                                       << QByteArray("1.04") << QString() << QStringList();
    QTest::newRow("flood") << simulated([](Peer &p) { p.Options.Flood = true; }) << none << true
                           << ReadBack::CurrentDeviceCommands << false << current << QString() << QStringList();
    QTest::newRow("long refusal of zone 3's level") << simulated([](Peer &p) {
        p.Options.LongRefusals = true;
        p.Options.RefusePrefixes = {"Z3.MU,L"};
    }) << current << true << ReadBack::CurrentDeviceCommands
                                                    << false << current << QString()
                                                    << QStringList{QStringLiteral("Zone 3 Level")};
    // Line breaks stay inside the one reply and around the fields.
    for (const QByteArray &reply : {emergencyReply, "\r\n" + emergencyReply + "\r\n"}) {
        QTest::addRow("emergency reply to every query%s", reply.startsWith('\r') ? ", in line breaks" : "")
            << scripted([reply](const QByteArray &) { return reply; }) << current << true
            << ReadBack::CurrentDeviceCommands << true << current << QString() << QStringList();
    }
}

// Whatever the mixer says, the read-back ends either complete, every
// setting it read as the mixer holds it and the rest named, or with the
// configuration as it was but for a version the mixer reported, saying
// where it stopped and why; it asks no more than a whole read-back does,
// and the line takes the next job.
void TestLineReadBack::endsCompleteOrUnchanged()
{
    QFETCH(Peer, peer);
    QFETCH(QByteArray, versionBefore);
    QFETCH(bool, sendAttenuation);
    QFETCH(int, commands);
    QFETCH(bool, versionWarning);
    QFETCH(QByteArray, versionAfter);
    QFETCH(QString, stopped);
    QFETCH(QStringList, notRead);

    Rig rig(peer);
    DeviceConfig config = Edited();
    config.System.DeviceVersion = versionBefore;
    const DeviceConfig before = config;
    ReadBack::ReadAllResult outcome;
    // The job's result is outcome.Status, checked below.
    (void)rig.Run([&](CommandChannel &c) {
        outcome = ReadBack::ReadAll(c, config, {}, {sendAttenuation});
        return outcome.Status;
    });

    QVERIFY(!outcome.Cancelled);
    QCOMPARE(outcome.Lost, peer.PullAfter > 0);
    QCOMPARE(outcome.VersionWarning, versionWarning ? ReadBack::VersionError() : QString());
    QCOMPARE(config.System.DeviceVersion, versionAfter);
    const QByteArrayList replies = rig.ReceiveBuffer();
    QCOMPARE(replies.size(), commands);
    QVERIFY(commands <= ReadBack::CurrentDeviceCommands);
    for (const QByteArray &reply : replies) {
        QVERIFY(reply.size() <= LinePort::ReadSize);
        if (peer.Options.Silent)
            QCOMPARE(reply, QByteArray());
    }
    if (!peer.Scripted)
        QCOMPARE(rig.Mixer.FramesReceived(), commands);

    if (!stopped.isEmpty()) {
        QVERIFY(!outcome.Status.Ok);
        QCOMPARE(outcome.Status.Message, stopped);
        DeviceConfig expected = before;
        expected.System.DeviceVersion = versionAfter;
        QCOMPARE(config, expected);
    } else {
        QVERIFY2(outcome.Status.Ok, qPrintable(outcome.Status.Message));
        QCOMPARE(commands, ReadBack::ExpectedCommandCount(versionAfter, {sendAttenuation}));
        const QStringList names = Names(config, outcome.NotRead);
        if (peer.Scripted) {
            // Nonsense everywhere: only what converts counts as read
            // (tst_line_garbage looks at the values).
            QVERIFY(names.size() > 100);
        } else {
            QCOMPARE(names, notRead);
        }
    }
    if (stopped.isEmpty() && !peer.Scripted) {
        // What an early mixer cannot report keeps the pages' values.
        const bool early = versionAfter == "1.04";
        if (notRead.isEmpty()) {
            QCOMPARE(outcome.Report.Answered(), outcome.Report.Sent());
            DeviceConfig expected = rig.Mixer.Config();
            if (early) {
                for (int o = 0; o < OutputCount; ++o)
                    expected.Outputs[o].Name = before.Outputs[o].Name;
                for (int i = 0; i < InputCount; ++i)
                    expected.Inputs[i].Name = before.Inputs[i].Name;
                expected.System.MicGates = before.System.MicGates;
                expected.System.PMPriorityAttenuation = before.System.PMPriorityAttenuation;
            }
            QCOMPARE(config, expected);
        }
        for (const ConfigPart &part : MixerState::Parts()) {
            const QList<Commands::CommandUnit> got = Commands::PartUnits(config, part);
            const QList<Commands::CommandUnit> held = Commands::PartUnits(rig.Mixer.Config(), part);
            for (int n = 0; n < got.size(); ++n) {
                if (!outcome.NotRead.contains(SettingRef{part, n}) && (!early || got.at(n).EarlyMixerReports))
                    QCOMPARE(got.at(n).Bodies, held.at(n).Bodies);
            }
        }
    }

    // The line is as good as before; a pulled cable once it is back.
    if (peer.PullAfter > 0) {
        const LineJob open = [](CommandChannel &c) {
            return c.Port().Open(1) ? Result::Success() : Result::Failure(c.Port().OpenError());
        };
        QVERIFY(!rig.Run(open).Ok);
        rig.Cable->PutBack();
        QVERIFY(rig.Run(open).Ok);
        DeviceConfig asked;
        const Result version = rig.Run([&](CommandChannel &c) { return ReadBack::QueryVersion(c, asked); });
        QVERIFY2(version.Ok, qPrintable(version.Message));
        QCOMPARE(asked.System.DeviceVersion, QByteArray("1.05"));
    }
    const Result sent = rig.Run([&](CommandChannel &c) { return Transfers::SendInput(c, before, 1); });
    QVERIFY2(sent.Ok, qPrintable(sent.Message));
}

// A mixer that refuses every command it is sent: Send All, Send Changes
// and a read-back each send all they have, count every command refused,
// say so, and leave nothing claimed as held.
void TestLineReadBack::everyCommandRefused()
{
    Peer peer;
    peer.Options.RefusePrefixes = {""};
    Rig rig(peer);
    const DeviceConfig pages = Edited();
    MixerState known;

    const auto refusedAll = [](const TransferReport &report, int commands) {
        QCOMPARE(report.Commands(), commands);
        QCOMPARE(report.Sent(), commands);
        QCOMPARE(report.Refused(), commands);
        QCOMPARE(report.Answered(), 0);
        QCOMPARE(report.Unanswered(), 0);
        QCOMPARE(report.Garbled(), 0);
        QCOMPARE(report.RefusedCommands().size(), commands);
    };

    // The groups' members are two commands where there are any: 346.
    TransferReport sendAll;
    const Result sentAll = rig.Run([&](CommandChannel &c) { return Transfers::SendAll(c, pages, ModeSend, &sendAll); });
    refusedAll(sendAll, 346);
    const Outcome::TransferOutcome allOutcome = Outcome::Judge(sendAll, sentAll);
    QCOMPARE(allOutcome.Kind, Outcome::Verdict::Refused);
    QCOMPARE(allOutcome.Words, QStringLiteral("The QVR-1 refused 346 of 346 commands: <Z1,L=Reception />, "
                                              "<Z1.MU,S1/>, <Z1.MU,MX0/> and 343 more."));
    known.SendEnded(sendAll, pages);
    QVERIFY(!known.AnyKnown());

    // Nothing known, so every part goes whole.
    TransferReport changes;
    const Result sentChanges =
        rig.Run([&](CommandChannel &c) { return Transfers::SendChanges(c, pages, known, &changes); });
    refusedAll(changes, 346);
    const Outcome::TransferOutcome changesOutcome = Outcome::Judge(changes, sentChanges);
    QCOMPARE(changesOutcome.Kind, Outcome::Verdict::Refused);
    QCOMPARE(changesOutcome.Words, allOutcome.Words);
    known.SendEnded(changes, pages);
    QVERIFY(!known.AnyKnown());
    QCOMPARE(known.DifferingParts(pages), MixerState::PartCount);
    QCOMPARE(known.Summary(pages), QStringLiteral("what the QVR-1 holds is not known"));

    // A refused version names none: one known from before lets the read
    // go on, every query refused, up to the emergency query.
    DeviceConfig read = pages;
    read.System.DeviceVersion = "1.05";
    const DeviceConfig before = read;
    ReadBack::ReadAllResult outcome;
    (void)rig.Run([&](CommandChannel &c) {
        outcome = ReadBack::ReadAll(c, read);
        return outcome.Status;
    });
    refusedAll(outcome.Report, ReadBack::CurrentDeviceCommands - 4);
    QCOMPARE(outcome.VersionWarning, ReadBack::VersionError());
    QCOMPARE(outcome.Status.Message, QStringLiteral("Reading stopped at \"SY.EM,Q\": the QVR-1 refused the query. "
                                                    "The configuration is unchanged."));
    QCOMPARE(outcome.NotRead, QList<SettingRef>());
    QCOMPARE(read, before);
    // A read that failed leaves nothing known.
    known.Forget();
    QVERIFY(!known.AnyKnown());
    QCOMPARE(rig.Mixer.FramesReceived(), 346 + 346 + ReadBack::CurrentDeviceCommands - 4);
    // Refused commands are not carried out.
    DeviceConfig held = Held();
    held.System.DeviceVersion = peer.MixerVersion;
    QCOMPARE(rig.Mixer.Config(), held);
}

QVR_TEST_GUILESS_MAIN(TestLineReadBack)
#include "tst_line_readback.moc"
