// log_window: what the window costs while a Send All runs in real time, with
// the communication log shown and with it hidden. The window (offscreen)
// takes a line worker on the simulator library over a real clock, so the
// traffic comes at the line's own pace; the figure is the CPU time of the
// window's thread against the wall time of the transfer.
// Usage: log_window [open|closed]   (both when not given)

#include <cstdio>
#include <ctime>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "LogDialog.h"
#include "MixerSimulator.h"
#include "SimulatorLine.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "Transfers.h"

namespace {

// CPU time of the calling thread.
qint64 ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

qint64 ProcessCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// A configuration unlike the defaults, so every command carries a value.
DeviceConfig Site()
{
    DeviceConfig config;
    for (int o = 0; o < OutputCount; ++o) {
        config.Outputs[o].Name = "Zone of the hotel " + QByteArray::number(o);
        config.Outputs[o].Level = 10 + o;
    }
    for (int i = 0; i < InputCount; ++i)
        config.Inputs[i].Name = "Source " + QByteArray::number(i);
    config.System.EMSource = 4;
    return config;
}

struct Run
{
    bool Ok = false;
    int Commands = 0;
    int LogLines = 0;
    qint64 WallUs = 0;
    qint64 WindowCpuUs = 0;
    qint64 ProcessCpuUs = 0;
};

Run SendAll(bool logShown)
{
    Run run;
    MixerSimulator mixer;
    SteadyClock clock;
    TLogoAppForm window(std::make_unique<LineWorker>(std::make_unique<SimulatorLine>(mixer, clock), &clock));
    window.Config() = Site();
    window.show();
    if (logShown)
        window.findChild<QAction *>(QStringLiteral("LogWindowMenuItem"))->trigger();
    // Let both windows come up and settle before the clock starts.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    QElapsedTimer wall;
    qint64 cpuFrom = 0;
    qint64 processFrom = 0;
    // The confirmation is answered as a user does, and the clock starts then.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("TSendDlg"))
            return;
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
            if (button->text() == QLatin1String("OK")) {
                answer.stop();
                wall.start();
                cpuFrom = ThreadCpuUs();
                processFrom = ProcessCpuUs();
                button->click();
                return;
            }
        }
    });
    answer.start();
    QObject::connect(&window.Transfer(), &TransferDialog::Ended, [&] {
        run.WindowCpuUs = ThreadCpuUs() - cpuFrom;
        run.ProcessCpuUs = ProcessCpuUs() - processFrom;
        run.WallUs = wall.nsecsElapsed() / 1000;
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(0, &window, [&window] { window.SendButtonClick(); });
    QApplication::exec();

    const DeviceConfig sent = window.Config();
    run.Commands = Transfers::Plan([&sent](CommandChannel &c) { return Transfers::SendAll(c, sent); }).Commands;
    run.LogLines = window.Log().Edit()->document()->blockCount();
    // Only a transfer that reached the mixer whole counts.
    DeviceConfig held = mixer.Config();
    held.System.DeviceVersion = window.Config().System.DeviceVersion;
    run.Ok = held == window.Config() && run.WallUs > 0;
    return run;
}

void Print(const char *what, const Run &run)
{
    const double wallS = double(run.WallUs) / 1e6;
    std::printf("log %s: Send All, %d exchanges, %d log lines in %.1f s; window thread CPU %.3f s = %.2f %% of wall"
                " (whole process %.2f %%)%s\n",
                what, run.Commands, run.LogLines, wallS, double(run.WindowCpuUs) / 1e6, 100.0 * double(run.WindowCpuUs) / double(run.WallUs),
                100.0 * double(run.ProcessCpuUs) / double(run.WallUs), run.Ok ? "" : " -- the mixer did not get it all");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A settings store of its own: the window reads and writes its settings.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    bool ok = true;
    for (const bool shown : {true, false}) {
        if (!only.isEmpty() && only != QLatin1String(shown ? "open" : "closed"))
            continue;
        const Run run = SendAll(shown);
        Print(shown ? "open" : "closed", run);
        ok = ok && run.Ok;
    }
    return ok ? 0 : 1;
}
