// wire_timing: how close a Send All of the default configuration comes to
// the time the line's timing rules give it, how little CPU the waiting
// costs, and how little the idle line costs once the far end has gone.
// Runs the real line worker on a real SerialCom against qvr1sim on a
// pseudo-terminal.

#include <cstdio>
#include <utility>

#include <sys/resource.h>

#include <QByteArrayList>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "CommandChannel.h"
#include "CommandExport.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "SimulatorProcess.h"
#include "Transfers.h"
#include "WorkerPort.h"

namespace {

qint64 CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "wire_timing: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SimulatorProcess simulator;
    if (!simulator.IsReady())
        return Fail(QStringLiteral("%1 did not start on a pseudo-terminal").arg(SimulatorProcess::Program()));
    const QString device = simulator.Device();

    QByteArrayList sent;
    int result = 0;
    {
        LineWorker worker;
        QObject::connect(&worker, &LineWorker::LogEvent, &app, [&sent](LogColor color, const QByteArray &text) {
            if (color == LogColor::Black)
                sent << text;
        });
        const Result opened = OpenWorkerPort(worker, device);
        if (!opened)
            return Fail(opened.Message);

        const DeviceConfig config;
        const Transfers::TransferPlan plan =
            Transfers::Plan([&config](CommandChannel &c) { return Transfers::SendAll(c, config); });

        const qint64 cpuBefore = CpuMs(RUSAGE_SELF);
        QElapsedTimer wall;
        wall.start();
        const Result done =
            worker.RunSync([&config](CommandChannel &c) { return Transfers::SendAll(c, config); }, plan.Commands);
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        const qint64 cpuMs = CpuMs(RUSAGE_SELF) - cpuBefore;
        QCoreApplication::processEvents();
        if (!done)
            return Fail(done.Message);

        // The budget of what actually went out, as the log shows it.
        qint64 exchangesMs = 0;
        for (const QByteArray &framed : std::as_const(sent))
            exchangesMs += CommandChannel::ExchangeBudgetMs(framed);
        const qint64 pausesMs = qint64(OutputCount + InputCount) * Transfers::PauseAfterUnitMs;
        const qint64 budgetMs = exchangesMs + pausesMs;
        QByteArrayList recorded;
        if (const Result exported = CommandExport::RecordSendAll(config, recorded); !exported)
            return Fail(exported.Message);

        const double ratio = wallMs / double(budgetMs);
        const double cpuShare = 100.0 * double(cpuMs) / wallMs;
        std::printf("Send All of the default configuration through the line worker to qvr1sim\n");
        std::printf("  commands      %lld sent (%s the export's stream)\n", static_cast<long long>(sent.size()),
                    sent == recorded ? "same as" : "DIFFERENT from");
        std::printf("  wall time     %.1f ms\n", wallMs);
        std::printf("  budget        %lld ms (exchanges %lld ms + %d pauses %lld ms)\n",
                    static_cast<long long>(budgetMs), static_cast<long long>(exchangesMs), OutputCount + InputCount,
                    static_cast<long long>(pausesMs));
        std::printf("  ratio         %.5f (target at most 1.01)%s\n", ratio, ratio <= 1.01 ? "" : "  MISSED");
        std::printf("  cpu           %lld ms, %.3f %% of wall (target at most 1 %%)%s\n", static_cast<long long>(cpuMs),
                    cpuShare, cpuShare <= 1.0 ? "" : "  MISSED");
        if (sent != recorded || sent.size() != plan.Commands)
            result = 1;

        // The far end hangs up while the port stays open, as when the mixer
        // loses power. An idle line thread that kept watching the dead port
        // would burn a core from here on.
        simulator.Kill();
        simulator.WaitGone();
        constexpr int IdleMs = 1000;
        const qint64 idleBefore = CpuMs(RUSAGE_SELF);
        QThread::msleep(IdleMs);
        const qint64 idleCpuMs = CpuMs(RUSAGE_SELF) - idleBefore;
        std::printf("  dead line     %lld ms of CPU in %d ms idle after the far end hung up (target at most 50 ms)%s\n",
                    static_cast<long long>(idleCpuMs), IdleMs, idleCpuMs <= 50 ? "" : "  MISSED");

        // Closing cannot fail; the job only has to run on the worker's thread.
        (void)worker.RunSync([](CommandChannel &c) {
            c.Port().Close();
            return Result::Success();
        });
    }

    std::printf("  simulator cpu %lld ms\n", static_cast<long long>(CpuMs(RUSAGE_CHILDREN)));
    return result;
}
