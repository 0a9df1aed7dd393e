// log_window: what the window costs while a Send All runs, with the
// communication log shown and with it hidden. The real window, on a virtual
// display (Xvfb, Qt's xcb platform) unless QT_QPA_PLATFORM names another,
// drives its own serial port to qvr1sim on a pseudo-terminal, on the real
// clock, as the program does. The log is opened as a user opens it (the
// View menu clicked, then its Log Window item) and Send All is started as a
// user starts it: the Send All button clicked, the confirmation answered.
// The figure is what a look from outside the process sees: the CPU time of
// the whole process (every thread, as the kernel counts it) over the wall
// time of the whole transfer, from the click on OK until 300 ms after its
// end, by which the window has shown the outcome and painted the last line
// of the log. Where that time goes follows: each thread by name, the
// phases of the transfer (until the first command, the exchanges, the end)
// and the window thread's time by event, receiver and type. Take the figure
// on a quiet machine, as bench/outside_cpu does from outside: with the other
// cores busy the window's events bunch up and it comes out lower (1.41 %
// quiet, 1.08 % with 14 of 15 cores busy, for one build).
// With --skin-off the window runs as "Show Skin" unchecked leaves it, in
// the desktop's own style.
// Usage: log_window [open|closed] [--skin-off]   (both when not given)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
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

// The CPU time of every thread of this process so far, by the thread's name
// (threads of one name added up), as the kernel counts it in
// /proc/self/task: what a look from outside the process sees.
std::map<QByteArray, qint64> ThreadsCpuUs()
{
    std::map<QByteArray, qint64> threads;
    const qint64 tick = sysconf(_SC_CLK_TCK);
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QByteArray name = line.mid(open + 1, close - open - 1);
        // After the name: state, then fields 4 on; utime and stime are 14, 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        threads[name] += (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000000 / tick;
    }
    return threads;
}

std::map<QByteArray, qint64> Minus(std::map<QByteArray, qint64> after, const std::map<QByteArray, qint64> &before)
{
    for (auto &[name, us] : after) {
        const auto was = before.find(name);
        if (was != before.end())
            us -= was->second;
    }
    return after;
}

// The window thread's CPU by what it was doing: every event the application
// delivers is timed on the thread's own clock, its own time without the
// events it delivered inside, and added to a row named by the receiver's
// class and the event's type. The clock is read twice an event, a few
// hundred nanoseconds, against the milliseconds a paint costs.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Row
    {
        qint64 Us = 0;
        int Count = 0;
    };

    void StartTiming()
    {
        m_rows.clear();
        m_timing = true;
    }
    std::map<QByteArray, Row> StopTiming()
    {
        m_timing = false;
        return m_rows;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_timing || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        // The receiver may be gone once the event is delivered (a deferred
        // delete): it is named first.
        const QByteArray name = Name(receiver, event);
        const qint64 from = ThreadCpuUs();
        const qint64 insideBefore = m_inside;
        m_inside = 0;
        const bool result = QApplication::notify(receiver, event);
        const qint64 spent = ThreadCpuUs() - from;
        Row &row = m_rows[name];
        row.Us += spent - m_inside;
        ++row.Count;
        m_inside = insideBefore + spent;
        return result;
    }

private:
    static QByteArray Name(QObject *receiver, QEvent *event)
    {
        static const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        const char *type = types.valueToKey(event->type());
        QByteArray name = receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty())
            name += " " + receiver->objectName().toLatin1();
        return name + " / " + (type ? QByteArray(type) : QByteArray::number(int(event->type())));
    }

    bool m_timing = false;
    qint64 m_inside = 0;
    std::map<QByteArray, Row> m_rows;
};

TimingApplication *Timing()
{
    return static_cast<TimingApplication *>(QCoreApplication::instance());
}

// Opens the log as a user does: a click on View in the menu bar, then on
// Log Window in the menu that opens.
bool OpenLogFromViewMenu(TLogoAppForm &window)
{
    auto *menu = window.findChild<QMenu *>(QStringLiteral("ViewMenu"));
    auto *item = window.findChild<QAction *>(QStringLiteral("LogWindowMenuItem"));
    QMenuBar *bar = window.menuBar();
    if (!menu || !item || !bar)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return QTest::qWaitFor([&window] { return window.Log().isVisible(); }, 5000);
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
    // The machine's 1-minute load when the run began: on a busy machine the
    // window's events bunch up and the figure comes out lower than on a
    // quiet one, which is what a user's desktop is.
    double Load = 0;
    qint64 WindowCpuUs = 0;
    qint64 ProcessCpuUs = 0;
    // The phases: until the first command went out, until the transfer
    // ended, and until the window was idle again; wall and process CPU.
    qint64 StartWallUs = 0;
    qint64 StartCpuUs = 0;
    qint64 ExchangesWallUs = 0;
    qint64 ExchangesCpuUs = 0;
    qint64 EndWallUs = 0;
    qint64 EndCpuUs = 0;
    std::map<QByteArray, qint64> Threads;
    std::map<QByteArray, TimingApplication::Row> Events;
};

Run SendAll(bool logShown, bool skinOff, const QString &folder)
{
    Run run;
    getloadavg(&run.Load, 1);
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
    if (skinOff) {
        auto *skin = window.findChild<QAction *>(QStringLiteral("ShowSkinMenu"));
        if (!skin || !skin->isChecked()) {
            run.Failure = QStringLiteral("no Show Skin item that is checked");
            return run;
        }
        skin->trigger();
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        run.Failure = QStringLiteral("the window was not shown");
        return run;
    }
    if (logShown && !OpenLogFromViewMenu(window)) {
        run.Failure = QStringLiteral("the log did not open from the View menu");
        return run;
    }
    // Let both windows come up and settle before the clock starts.
    QTest::qWait(1000);

    QElapsedTimer wall;
    qint64 cpuFrom = 0;
    qint64 processFrom = 0;
    std::map<QByteArray, qint64> threadsFrom;
    qint64 firstCommandWallUs = -1;
    qint64 firstCommandCpuUs = 0;
    QObject::connect(&window.Worker(), &LineWorker::LogEvent, &window, [&](LogColor color) {
        if (color == LogColor::Black && firstCommandWallUs < 0 && wall.isValid()) {
            firstCommandWallUs = wall.nsecsElapsed() / 1000;
            firstCommandCpuUs = ProcessCpuUs() - processFrom;
        }
    });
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
                threadsFrom = ThreadsCpuUs();
                wall.start();
                Timing()->StartTiming();
                cpuFrom = ThreadCpuUs();
                processFrom = ProcessCpuUs();
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
    });
    answer.start();
    bool ended = false;
    qint64 endedWallUs = 0;
    qint64 endedCpuUs = 0;
    // The end of the transfer: the window shows its outcome, and the log
    // paints what is left of it within 100 ms.
    constexpr int EndMs = 300;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(EndMs);
    QObject::connect(&idle, &QTimer::timeout, &window, [&] {
        run.WindowCpuUs = ThreadCpuUs() - cpuFrom;
        run.Events = Timing()->StopTiming();
        run.ProcessCpuUs = ProcessCpuUs() - processFrom;
        run.Threads = Minus(ThreadsCpuUs(), threadsFrom);
        const qint64 lastWorkUs = wall.nsecsElapsed() / 1000;
        run.WallUs = lastWorkUs;
        run.StartWallUs = firstCommandWallUs;
        run.StartCpuUs = firstCommandCpuUs;
        run.ExchangesWallUs = endedWallUs - firstCommandWallUs;
        run.ExchangesCpuUs = endedCpuUs - firstCommandCpuUs;
        run.EndWallUs = lastWorkUs - endedWallUs;
        run.EndCpuUs = run.ProcessCpuUs - endedCpuUs;
        QCoreApplication::exit(0);
    });
    QObject::connect(&window.Transfer(), &TransferDialog::Ended, [&] {
        endedWallUs = wall.nsecsElapsed() / 1000;
        endedCpuUs = ProcessCpuUs() - processFrom;
        ended = true;
        idle.start();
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
    const double share = 100.0 * double(run.ProcessCpuUs) / double(run.WallUs);
    std::printf("log %s: Send All, %d exchanges, %d log lines in %.1f s; window process CPU %.3f s = %.2f %% of wall"
                " (budget at most 1 %%%s; window thread %.2f %%; load %.2f at the start)%s%s\n",
                what, run.Commands, run.LogLines, wallS, double(run.ProcessCpuUs) / 1e6, share,
                share <= 1.0 ? "" : ", MISSED", 100.0 * double(run.WindowCpuUs) / double(run.WallUs), run.Load,
                run.Ok ? "" : " -- ", run.Ok ? "" : qPrintable(run.Failure));
    const auto phase = [&run](const char *name, qint64 wallUs, qint64 cpuUs) {
        std::printf("    %-34s %8.1f s wall, %7.3f s CPU (%.2f %% of the whole wall)\n", name, double(wallUs) / 1e6,
                    double(cpuUs) / 1e6, 100.0 * double(cpuUs) / double(run.WallUs));
    };
    phase("OK clicked to the first command", run.StartWallUs, run.StartCpuUs);
    phase("first command to the end", run.ExchangesWallUs, run.ExchangesCpuUs);
    phase("the end and 300 ms after it", run.EndWallUs, run.EndCpuUs);
    qint64 threadsUs = 0;
    for (const auto &[name, us] : run.Threads) {
        threadsUs += us;
        if (us > 0)
            std::printf("    thread %-27s %7.3f s CPU (%.2f %% of wall)\n", name.constData(), double(us) / 1e6,
                        100.0 * double(us) / double(run.WallUs));
    }
    // A thread that ended meanwhile (Qt's pooled threads end after a while
    // without work) leaves its time with the process alone; so does what
    // the per-thread counts, in ticks of 10 ms, round away.
    const qint64 restUs = run.ProcessCpuUs - threadsUs;
    std::printf("    %-34s %7.3f s CPU (%.2f %% of wall)\n", "ended threads and rounding", double(restUs) / 1e6,
                100.0 * double(restUs) / double(run.WallUs));
    // Where the window thread's time went, the costliest first.
    std::vector<std::pair<QByteArray, TimingApplication::Row>> events(run.Events.begin(), run.Events.end());
    std::sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.second.Us > b.second.Us; });
    qint64 eventsUs = 0;
    for (const auto &event : events)
        eventsUs += event.second.Us;
    std::printf("    window thread by event (%.3f s in events, %.3f s outside them):\n", double(eventsUs) / 1e6,
                double(run.WindowCpuUs - eventsUs) / 1e6);
    for (size_t i = 0; i < events.size() && i < 16; ++i)
        std::printf("      %7.3f s %6d x  %s\n", double(events[i].second.Us) / 1e6, events[i].second.Count,
                    events[i].first.constData());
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
    TimingApplication app(argc, argv);
    QString only;
    bool skinOff = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--skin-off"))
            skinOff = true;
        else
            only = argument;
    }

    bool ok = true;
    for (const bool shown : {true, false}) {
        if (!only.isEmpty() && only != QLatin1String(shown ? "open" : "closed"))
            continue;
        const Run run = SendAll(shown, skinOff, folder.path());
        const QByteArray what = QByteArray(shown ? "open" : "closed") + (skinOff ? ", skin off" : "");
        Print(what.constData(), run);
        ok = ok && run.Ok;
    }
    return ok ? 0 : 1;
}
