// send_changes: how long Send Changes takes to put a few edits on the mixer,
// from its first command to the mixer's last reply, against the floor the
// line's timing rules give: the exchanges of the commands it sent and Send
// All's pause where one kind of part gives way to the next (none after the
// last), on the described line and on a fast line.
// Runs the real line worker on a real serial line against qvr1sim on a
// pseudo-terminal, sending its replies at 9600 baud 5 ms after each command
// (--baud --delay 5). Instead of a read-back (48 s), the simulator starts
// loaded with a file and every part is marked known as holding it; each
// case then edits the configuration further, sends the changes and marks
// what the mixer took. At the end the simulator saves what it holds, which
// must be the last configuration sent.
// Usage: send_changes

#include <csignal>
#include <cstdio>
#include <functional>

#include <QByteArrayList>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTime>

#include "CommandChannel.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MixerState.h"
#include "SimulatorProcess.h"
#include "TransferReport.h"
#include "Transfers.h"
#include "WorkerPort.h"

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "send_changes: %s\n", qPrintable(message));
    return 1;
}

struct Case
{
    const char *Name;
    // On the fast line; 0 for none. The described line's target is its floor.
    double FastTargetSeconds;
    // Edits the configuration in pass `pass` (0, 1): each pass to other
    // values, so that every pass has the same changes to send.
    std::function<void(DeviceConfig &, int pass)> Edit;
};

// A configuration as an installed mixer might hold it.
DeviceConfig Installed()
{
    DeviceConfig c;
    const char *const zones[] = {"Reception", "Bar", "Restaurant", "Terrace", "Lounge", "Gym", "Pool", "Office"};
    for (int z = 0; z < ZoneCount; ++z) {
        c.Outputs[z].Name = zones[z];
        c.Outputs[z].Level = 20 + z;
    }
    c.Groups[0] = {0b00000111, true};
    c.Groups[1] = {0b00110000, true};
    c.Inputs[0].Name = "Background";
    c.Inputs[1].Name = "Radio";
    return c;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return Fail(QStringLiteral("no temporary folder"));
    const QString loaded = dir.filePath(QStringLiteral("installed.qvx"));
    const QString saved = dir.filePath(QStringLiteral("held.qvx"));
    DeviceConfig config = Installed();
    if (const Result written = SaveConfigFile(loaded, config); !written)
        return Fail(written.Message);

    SimulatorProcess simulator({QStringLiteral("--load"), loaded, QStringLiteral("--save"), saved,
                                QStringLiteral("--baud"), QStringLiteral("--delay"), QStringLiteral("5")});
    if (!simulator.IsReady())
        return Fail(QStringLiteral("%1 did not start on a pseudo-terminal").arg(SimulatorProcess::Program()));
    const QString device = simulator.Device();

    // Every zone, group or input that sends anything costs its commands;
    // Send All's pause of 500 ms comes only where the outputs give way to
    // the inputs and the inputs to the system settings.
    const Case cases[] = {
        {"one edited level", 0.15, [](DeviceConfig &c, int pass) { c.Outputs[2].Level = 12 + pass; }},
        {"one edited name", 0.0, [](DeviceConfig &c, int pass) { c.Outputs[4].Name = pass == 0 ? "Lobby" : "Foyer"; }},
        // A framed command of 16 characters or more goes in pieces, each
        // followed by 250 ms: a long name cannot make the second.
        {"the longest name (16 chars)", 0.0,
         [](DeviceConfig &c, int pass) { c.Outputs[5].Name = pass == 0 ? "Fitness Studio 2" : "Fitness Studio 3"; }},
        {"a changed group membership", 0.0,
         [](DeviceConfig &c, int pass) { c.Groups[1].Members = pass == 0 ? 0b11110000 : 0b00001111; }},
        // Ten short commands in three kinds: two pauses.
        {"ten edits", 2.1,
         [](DeviceConfig &c, int pass) {
             for (const int zone : {0, 2, 4, 6, 7})
                 c.Outputs[zone].Level = 30 + pass;
             for (const int input : {0, 2, 4, 6})
                 c.Inputs[input].Gain = 8 + pass;
             c.System.PowerUpMode = 2 - pass;
         }},
    };

    int result = 0;
    {
        QByteArrayList sent;
        // When the first command went out and the last reply came in, as the
        // line worker stamps them on its own thread.
        QTime firstCommand;
        QTime lastReply;
        LineWorker worker;
        QObject::connect(&worker, &LineWorker::LogEvent, &app,
                         [&sent, &firstCommand, &lastReply](LogColor color, const QByteArray &text, const QTime &at) {
                             if (color == LogColor::Black) {
                                 if (sent.isEmpty())
                                     firstCommand = at;
                                 sent << text;
                             } else if (color == LogColor::Green) {
                                 lastReply = at;
                             }
                         });
        const Result opened = OpenWorkerPort(worker, device);
        if (!opened)
            return Fail(opened.Message);

        const Transfers::TransferPlan all =
            Transfers::Plan([&config](CommandChannel &c) { return Transfers::SendAll(c, config); });
        const Transfers::TransferPlan output =
            Transfers::Plan([&config](CommandChannel &c) { return Transfers::SendOutput(c, config, 2); });
        std::printf("Send Changes through the line worker to qvr1sim (loaded with the file, every part known)\n");
        std::printf("  for comparison: Send All %d commands, %.1f s; Send Output of zone 3 %d commands, %.1f s "
                    "(budgets)\n",
                    all.Commands, double(all.BudgetMs) / 1000, output.Commands, double(output.BudgetMs) / 1000);

        MixerState known;
        known.Assume(config);
        for (const bool fast : {false, true}) {
            worker.SetFastLine(fast);
            std::printf("%s line, qvr1sim --baud --delay 5\n", fast ? "Fast" : "Described");
            for (const Case &c : cases) {
                c.Edit(config, fast ? 1 : 0);
                const DeviceConfig edited = config;
                const MixerState before = known;
                auto report = std::make_shared<TransferReport>();
                const LineJob job = [edited, before, report](CommandChannel &channel) {
                    return Transfers::SendChanges(channel, edited, before, report.get());
                };
                const Transfers::TransferPlan plan = Transfers::Plan(job, fast);
                sent.clear();
                firstCommand = QTime();
                lastReply = QTime();
                QElapsedTimer wall;
                wall.start();
                const Result done = worker.RunSync(job, plan.Commands);
                const double wallMs = double(wall.nsecsElapsed()) / 1e6;
                QCoreApplication::processEvents();
                if (!done)
                    return Fail(done.Message);
                known.SendEnded(*report, edited);

                // The budget of what actually went out, as the log shows it.
                qint64 exchangesMs = 0;
                for (const QByteArray &framed : std::as_const(sent))
                    exchangesMs += CommandChannel::ExchangeBudgetMs(framed, fast);
                // A pause only where one kind of part gives way to the next.
                int pauses = 0;
                for (qsizetype n = 0; n + 1 < report->Units.size(); ++n) {
                    const UnitReport &unit = report->Units.at(n);
                    const UnitReport &next = report->Units.at(n + 1);
                    pauses += unit.Part && next.Part && unit.Part->Kind != next.Part->Kind ? 1 : 0;
                }
                const qint64 floorMs = exchangesMs + qint64(pauses) * Transfers::PauseAfterUnitMs;
                const double replyMs =
                    firstCommand.isValid() && lastReply.isValid() ? firstCommand.msecsTo(lastReply) : -1;
                const double ratio = replyMs / double(floorMs);
                const double targetSeconds = fast ? c.FastTargetSeconds : 0;
                const QByteArray target =
                    targetSeconds > 0 ? QByteArray("target at most ") + QByteArray::number(targetSeconds, 'f', 2) + " s"
                                            + (replyMs >= 0 && replyMs <= targetSeconds * 1000 ? "" : ", MISSED")
                                      : QByteArray("no target of its own");
                // The described line is to come within 1.01 of its floor; the
                // fast line, where it has one, to its target in seconds.
                const bool ratioMet = fast || ratio <= 1.01;
                std::printf("  %-28s %2lld commands, %d pauses: measured %6.0f ms (first command to last reply; "
                            "%s), floor %5lld ms, ratio %.4f%s, wall %7.1f ms%s\n",
                            c.Name, static_cast<long long>(sent.size()), pauses, replyMs, target.constData(),
                            static_cast<long long>(floorMs), ratio, fast ? "" : " (target within 1.01)", wallMs,
                            replyMs >= 0 && ratioMet ? "" : "  MISSED");
                if (sent.size() != plan.Commands || report->Refused() + report->Unanswered() != 0
                    || known.DifferingParts(edited) != 0) {
                    std::printf("    the mixer did not take every command\n");
                    result = 1;
                }
            }
        }
        (void)worker.RunSync([](CommandChannel &c) {
            c.Port().Close();
            return Result::Success();
        });
    }

    // The simulator saves what it holds when it is stopped.
    simulator.Stop();
    DeviceConfig held;
    const Result read = OpenConfigFile(saved, held);
    const bool holds = read.Ok && held == config;
    std::printf("  the mixer holds the last configuration sent: %s\n", holds ? "yes" : "NO");
    return holds ? result : 1;
}
