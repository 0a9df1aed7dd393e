// log_window: what the window costs while a Send All runs, with the
// communication log shown and with it hidden. The real window, on a virtual
// display (Xvfb, Qt's xcb platform) unless QT_QPA_PLATFORM names another,
// drives its own serial port to qvr1sim on a pseudo-terminal, on the real
// clock, as the program does. Send All is started as a user starts it: the
// Send All button clicked, the confirmation answered. The figure is the CPU
// time of the window's process (all its threads: the window and the line)
// against the wall time of the transfer; the window's thread alone follows.
// Usage: log_window [open|closed]   (both when not given)

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CommandChannel.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "LineDevicePort.h"
#include "LineWorker.h"
#include "PortNames.h"
#include "SimulatorProcess.h"
#include "TLogDlog.h"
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
    QString Failure;
    int Commands = 0;
    int LogLines = 0;
    qint64 WallUs = 0;
    qint64 WindowCpuUs = 0;
    qint64 ProcessCpuUs = 0;
};

Run SendAll(bool logShown, const QString &folder)
{
    Run run;
    const QString saved = folder + (logShown ? QStringLiteral("/mixer-open.qvx") : QStringLiteral("/mixer-closed.qvx"));
    SimulatorProcess sim{QStringList{QStringLiteral("--save"), saved}};
    if (!sim.IsReady()) {
        run.Failure = QStringLiteral("qvr1sim did not start: ") + QString::fromLocal8Bit(sim.StandardError());
        return run;
    }
    SetPortDevice(1, sim.Device());
    // The window on its own serial port, as the program makes it.
    TLogoAppForm window(std::make_unique<LineWorker>(std::make_unique<LineDevicePort>(), nullptr));
    window.Config() = Site();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        run.Failure = QStringLiteral("the window was not shown");
        return run;
    }
    if (logShown)
        window.findChild<QAction *>(QStringLiteral("LogWindowMenuItem"))->trigger();
    // Let both windows come up and settle before the clock starts.
    QTest::qWait(1000);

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
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
    });
    answer.start();
    bool ended = false;
    QObject::connect(&window.Transfer(), &TransferDialog::Ended, [&] {
        run.WindowCpuUs = ThreadCpuUs() - cpuFrom;
        run.ProcessCpuUs = ProcessCpuUs() - processFrom;
        run.WallUs = wall.nsecsElapsed() / 1000;
        ended = true;
        QCoreApplication::exit(0);
    });
    // A Send All takes some 80 s; one that has not ended in five minutes
    // is stuck.
    QTimer::singleShot(300000, &window, [] { QCoreApplication::exit(1); });
    auto *send = window.findChild<QPushButton *>(QStringLiteral("SendButton"));
    QTimer::singleShot(0, &window, [send] { QTest::mouseClick(send, Qt::LeftButton); });
    QApplication::exec();
    if (!ended) {
        run.Failure = QStringLiteral("the Send All did not end");
        return run;
    }

    const DeviceConfig sent = window.Config();
    run.Commands = Transfers::Plan([&sent](CommandChannel &c) { return Transfers::SendAll(c, sent); }).Commands;
    run.LogLines = window.Log().Edit()->document()->blockCount();
    // Only a transfer that reached the mixer whole counts: the simulator
    // writes what it holds to a file when it stops, and what was sent goes
    // through the same file, so both are compared as a file keeps them.
    const QString sentFile = folder + QStringLiteral("/sent.qvx");
    DeviceConfig held;
    DeviceConfig sentAsFile;
    if (!sim.Stop() || !OpenConfigFile(saved, held)) {
        run.Failure = QStringLiteral("qvr1sim did not say what it holds");
        return run;
    }
    if (!SaveConfigFile(sentFile, sent) || !OpenConfigFile(sentFile, sentAsFile)) {
        run.Failure = QStringLiteral("what was sent could not be kept in a file");
        return run;
    }
    held.System.DeviceVersion = sentAsFile.System.DeviceVersion;
    run.Ok = held == sentAsFile && run.WallUs > 0;
    if (!run.Ok)
        run.Failure = QStringLiteral("the mixer did not get it all");
    return run;
}

void Print(const char *what, const Run &run)
{
    if (run.WallUs <= 0) {
        std::printf("log %s: failed: %s\n", what, qPrintable(run.Failure));
        std::fflush(stdout);
        return;
    }
    const double wallS = double(run.WallUs) / 1e6;
    std::printf("log %s: Send All, %d exchanges, %d log lines in %.1f s; window process CPU %.3f s = %.2f %% of wall"
                " (window thread %.2f %%)%s%s\n",
                what, run.Commands, run.LogLines, wallS, double(run.ProcessCpuUs) / 1e6,
                100.0 * double(run.ProcessCpuUs) / double(run.WallUs),
                100.0 * double(run.WindowCpuUs) / double(run.WallUs), run.Ok ? "" : " -- ",
                run.Ok ? "" : qPrintable(run.Failure));
    std::fflush(stdout);
}

// Without a display, runs itself again under xvfb-run, on a virtual one.
void OnVirtualDisplay(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    std::vector<char *> args;
    char xvfbRun[] = "xvfb-run";
    char automatic[] = "-a";
    char serverOption[] = "-s";
    char screen[] = "-screen 0 1280x1024x24";
    args.insert(args.end(), {xvfbRun, automatic, serverOption, screen});
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    execvp(xvfbRun, args.data());
    std::perror("log_window: xvfb-run");
    std::exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    OnVirtualDisplay(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // A settings store of its own: the window reads and writes its settings,
    // and COM1 is pointed at the simulator there.
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    bool ok = true;
    for (const bool shown : {true, false}) {
        if (!only.isEmpty() && only != QLatin1String(shown ? "open" : "closed"))
            continue;
        const Run run = SendAll(shown, folder.path());
        Print(shown ? "open" : "closed", run);
        ok = ok && run.Ok;
    }
    return ok ? 0 : 1;
}
