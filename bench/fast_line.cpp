// fast_line: a Send All, a whole read and a zone's verify on the described
// line and on a fast line, each against its floor: the time the line's
// timing rules give the commands that went out. Runs the real line worker
// on a real serial port against qvr1sim on a pseudo-terminal, sending its
// replies at 9600 baud 5 ms after each command (--baud --delay 5), in real
// time.

#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "CommandChannel.h"
#include "ConfigPart.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "ReadBack.h"
#include "SimulatorProcess.h"
#include "TransferReport.h"
#include "Transfers.h"
#include "WorkerPort.h"

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "fast_line: %s\n", qPrintable(message));
    return 1;
}

// What ran, how long it took and the floor of what it sent.
struct Figure
{
    Result Done = Result::Success();
    int Commands = 0;
    int Answered = 0;
    double WallMs = 0;
    qint64 FloorMs = 0;
};

// Runs `job` on the worker; its floor is the budget of every exchange it
// sent on the line's pacing, plus `pausesMs`.
Figure Measure(LineWorker &worker, bool fast, qint64 pausesMs,
               const std::function<Result(CommandChannel &, TransferReport &)> &job)
{
    Figure figure;
    TransferReport report;
    qint64 exchangesMs = 0;
    QElapsedTimer wall;
    wall.start();
    figure.Done = worker.RunSync([&](CommandChannel &c) {
        const qsizetype from = c.SentCommands().size();
        const Result done = job(c, report);
        for (const QByteArray &framed : c.SentCommands().mid(from))
            exchangesMs += CommandChannel::ExchangeBudgetMs(framed, fast);
        return done;
    });
    figure.WallMs = double(wall.nsecsElapsed()) / 1e6;
    figure.Commands = report.Sent();
    figure.Answered = report.Answered();
    figure.FloorMs = exchangesMs + pausesMs;
    return figure;
}

bool Print(const char *what, const Figure &figure, double targetMs, const char *target)
{
    const double ratio = figure.WallMs / double(figure.FloorMs);
    const bool met = figure.Done.Ok && figure.Answered == figure.Commands && figure.WallMs <= targetMs;
    std::printf("  %-14s measured %9.1f ms  floor %7lld ms  ratio %.4f  %d of %d answered  (target %s)%s\n", what,
                figure.WallMs, static_cast<long long>(figure.FloorMs), ratio, figure.Answered, figure.Commands, target,
                met ? "" : "  MISSED");
    if (!figure.Done.Ok)
        std::printf("    %s\n", qPrintable(figure.Done.Message));
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SimulatorProcess simulator({QStringLiteral("--baud"), QStringLiteral("--delay"), QStringLiteral("5")});
    if (!simulator.IsReady())
        return Fail(QStringLiteral("%1 did not start on a pseudo-terminal").arg(SimulatorProcess::Program()));
    const QString device = simulator.Device();

    LineWorker worker;
    const Result opened = OpenWorkerPort(worker, device);
    if (!opened)
        return Fail(opened.Message);

    const DeviceConfig config;
    // The figures of the described line: Send All 80.0 s, a whole read
    // 47.8 s; a fast line is to take at most 0.60 and 0.55 of them.
    constexpr double DescribedSendAllMs = 80000;
    constexpr double DescribedReadMs = 47800;
    const qint64 sendAllPausesMs = qint64(OutputCount + InputCount) * Transfers::PauseAfterUnitMs;
    const ReadBack::ReadScope zone3{{ConfigPart::Output(2)}, {}};
    bool met = true;
    for (const bool fast : {false, true}) {
        worker.SetFastLine(fast);
        std::printf("%s line, qvr1sim --baud --delay 5\n", fast ? "Fast" : "Described");
        const Figure sendAll = Measure(worker, fast, sendAllPausesMs, [&config](CommandChannel &c, TransferReport &r) {
            return Transfers::SendAll(c, config, ModeSend, &r);
        });
        const Figure read = Measure(worker, fast, 0, [](CommandChannel &c, TransferReport &r) {
            DeviceConfig target;
            ReadBack::ReadAllResult result = ReadBack::ReadAll(c, target);
            r = result.Report;
            if (result.Status && !result.NotRead.isEmpty())
                return Result::Failure(QStringLiteral("%1 settings not read").arg(result.NotRead.size()));
            return result.Status;
        });
        // As verify --only zone 3 asks: the version and the zone's queries,
        // then the comparison with the file.
        const Figure verify = Measure(worker, fast, 0, [&config, &zone3](CommandChannel &c, TransferReport &r) {
            DeviceConfig target = config;
            ReadBack::ReadAllResult result = ReadBack::ReadPartial(c, target, zone3);
            r = result.Report;
            if (!result.Status)
                return result.Status;
            if (!(target.Outputs[2] == config.Outputs[2]) || !(target.Eq[2] == config.Eq[2]))
                return Result::Failure(QStringLiteral("zone 3 differs"));
            return Result::Success();
        });
        if (fast) {
            met &= Print("Send All", sendAll, 0.60 * DescribedSendAllMs, "at most 0.60 of 80 s");
            met &= Print("whole read", read, 0.55 * DescribedReadMs, "at most 0.55 of 47.8 s");
            met &= Print("zone's verify", verify, 2100, "at most 2.1 s");
        } else {
            met &= Print("Send All", sendAll, 1.01 * double(sendAll.FloorMs), "within 1.01 of the floor");
            met &= Print("whole read", read, 1.01 * double(read.FloorMs), "within 1.01 of the floor");
            met &= Print("zone's verify", verify, 1.01 * double(verify.FloorMs), "within 1.01 of the floor");
        }
        if (fast) {
            std::printf("  fast/described: Send All %.3f of 80 s, whole read %.3f of 47.8 s\n",
                        sendAll.WallMs / DescribedSendAllMs, read.WallMs / DescribedReadMs);
        }
    }
    (void)worker.RunSync([](CommandChannel &c) {
        c.Port().Close();
        return Result::Success();
    });
    return met ? 0 : 1;
}
