// live_latency: how soon an edit made in live mode is on the mixer, and how
// many commands a burst of edits of one level costs. Runs the real window
// (offscreen unless a platform is set) with its own line worker, on the real
// clock, against qvr1sim on a pseudo-terminal that COM1 stands for. Live
// mode is switched on through the Mixer menu ("Edits only"), the level of
// zone 3 is changed through its list as a user would, and the line's
// traffic is timed as the log sees it. At the end the simulator saves what
// it holds, which must be the last level chosen.
// Usage: live_latency

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "ConfigFile.h"
#include "LineWorker.h"
#include "LiveMode.h"
#include "PortNames.h"
#include "SimulatorProcess.h"
#include "TLogoAppForm.h"

namespace {

constexpr double TargetLatencyMs = 750;
constexpr int TargetBurstCommands = 2;

int Fail(const QString &message)
{
    std::fprintf(stderr, "live_latency: %s\n", qPrintable(message));
    return 1;
}

// Lets the window work until `done` holds or `ms` have passed, looking
// every few milliseconds without keeping a core busy.
bool WaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(2);
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Spin(int ms)
{
    WaitFor([] { return false; }, ms);
}

// The line as the log saw it, timed on the line thread.
struct Traffic
{
    struct Line
    {
        qint64 AtNs;
        bool Command; // else a reply
    };

    void Add(qint64 atNs, bool command)
    {
        const std::lock_guard lock(Mutex);
        Lines.push_back({atNs, command});
    }
    std::vector<Line> Since(qint64 ns)
    {
        const std::lock_guard lock(Mutex);
        std::vector<Line> since;
        std::copy_if(Lines.begin(), Lines.end(), std::back_inserter(since),
                     [ns](const Line &l) { return l.AtNs >= ns; });
        return since;
    }

    std::mutex Mutex;
    std::vector<Line> Lines;
};

struct Burst
{
    const char *Name;
    int Changes;
    int GapMs;
};

struct Figures
{
    int Commands = 0;
    double WrittenMs = 0; // from the last change until the command was on the line
    double ReplyMs = 0;   // ... until the reply had been read
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    if (!dir.isValid())
        return Fail(QStringLiteral("no temporary folder"));
    // Settings and backups of its own, never the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    const QString saved = dir.filePath(QStringLiteral("held.qvx"));
    SimulatorProcess simulator({QStringLiteral("--save"), saved});
    if (!simulator.IsReady())
        return Fail(QStringLiteral("%1 did not start on a pseudo-terminal").arg(SimulatorProcess::Program()));
    const QString device = simulator.Device();
    SetPortDevice(1, device);

    int result = 0;
    int lastLevel = -1;
    {
        TLogoAppForm window;
        window.show();
        Traffic traffic;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(
            &window.Worker(), &LineWorker::LogEvent, &app,
            [&traffic, &clock](LogColor color, const QByteArray &) {
                traffic.Add(clock.nsecsElapsed(), color == LogColor::Black);
            },
            Qt::DirectConnection);
        bool opened = false;
        QObject::connect(&window, &TLogoAppForm::PortOpened, &app,
                         [&opened](int port, bool ok) { opened = opened || (port == 1 && ok); });
        if (!WaitFor([&opened] { return opened; }, 5000))
            return Fail(QStringLiteral("COM1 (%1) did not open").arg(device));

        // Nothing is known of the mixer: the window asks first.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, &app, [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("LiveQuestionBox") || !w->isVisible())
                    continue;
                for (QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
                    if (button->text() == QLatin1String("Edits only"))
                        button->click();
                }
            }
        });
        answer.start();
        window.findChild<QAction *>(QStringLiteral("LiveMenuItem"))->trigger();
        answer.stop();
        if (!window.Live().IsOn())
            return Fail(QStringLiteral("live mode did not go on"));

        auto *zone = window.findChild<QComboBox *>(QStringLiteral("ZoneSelectComboBox"));
        auto *level = window.findChild<QComboBox *>(QStringLiteral("LevelComboBox"));
        zone->setCurrentIndex(2);
        emit zone->activated(2);
        const auto choose = [level, &lastLevel](int index) {
            level->setCurrentIndex(index);
            emit level->activated(index);
            lastLevel = index;
        };

        // Changes `changes` times, `gapMs` apart, and times the last one.
        int next = 10;
        const auto run = [&](int changes, int gapMs) {
            const qint64 startNs = clock.nsecsElapsed();
            qint64 lastNs = startNs;
            for (int n = 0; n < changes; ++n) {
                if (n > 0)
                    Spin(gapMs);
                choose(next);
                next = next >= 50 ? 10 : next + 1;
                lastNs = clock.nsecsElapsed();
            }
            Figures figures;
            if (!WaitFor([&window] { return window.Live().IsIdle(); }, 10000))
                return figures;
            const std::vector<Traffic::Line> lines = traffic.Since(startNs);
            figures.Commands = int(std::count_if(lines.begin(), lines.end(), [](const auto &l) { return l.Command; }));
            for (const Traffic::Line &line : lines) {
                if (line.AtNs < lastNs)
                    continue;
                const double ms = double(line.AtNs - lastNs) / 1e6;
                if (line.Command && figures.WrittenMs == 0)
                    figures.WrittenMs = ms;
                if (!line.Command)
                    figures.ReplyMs = ms;
            }
            return figures;
        };

        std::printf("Live mode: the window (offscreen) on COM1 to qvr1sim on %s, real time\n", qPrintable(device));
        std::printf("  settling %d ms; one exchange of a level is about 200 ms; target: the reply within %.0f ms\n"
                    "  of the last change, a burst of changes of one level in at most %d commands\n",
                    window.Live().SettleMs(), TargetLatencyMs, TargetBurstCommands);

        std::vector<double> replies;
        std::vector<double> written;
        for (int n = 0; n < 10; ++n) {
            const Figures one = run(1, 0);
            if (one.Commands != 1 || one.ReplyMs <= 0)
                return Fail(QStringLiteral("a single change did not send one command"));
            replies.push_back(one.ReplyMs);
            written.push_back(one.WrittenMs);
            Spin(100);
        }
        std::sort(replies.begin(), replies.end());
        std::sort(written.begin(), written.end());
        const double worst = replies.back();
        std::printf("  one change, 10 times: command on the line after %.0f-%.0f ms, reply read after "
                    "%.0f ms (median), %.0f-%.0f ms%s\n",
                    written.front(), written.back(), replies[replies.size() / 2], replies.front(), worst,
                    worst <= TargetLatencyMs ? "" : "  MISSED");
        if (worst > TargetLatencyMs)
            result = 1;

        const Burst bursts[] = {
            {"20 changes, 40 ms apart (a scroll)", 20, 40},
            {"20 changes, 200 ms apart (slow steps)", 20, 200},
        };
        for (const Burst &burst : bursts) {
            const Figures f = run(burst.Changes, burst.GapMs);
            const bool missed = f.Commands > TargetBurstCommands || f.ReplyMs > TargetLatencyMs || f.ReplyMs <= 0;
            std::printf("  %-40s %d command%s, reply read %.0f ms after the last change%s\n", burst.Name, f.Commands,
                        f.Commands == 1 ? "" : "s", f.ReplyMs, missed ? "  MISSED" : "");
            if (missed)
                result = 1;
            Spin(100);
        }
        if (window.Live().IsOn() == false)
            return Fail(QStringLiteral("live mode went off: %1").arg(window.TransferOutcomeText()));
        std::printf("  status bar: %s\n", qPrintable(window.TransferOutcomeText()));
    }

    // The simulator saves what it holds when it is stopped.
    simulator.Stop();
    DeviceConfig held;
    const Result read = OpenConfigFile(saved, held);
    const bool holds = read.Ok && held.Outputs[2].Level == lastLevel;
    std::printf("  the mixer holds the last level chosen (%d): %s\n", lastLevel, holds ? "yes" : "NO");
    return holds ? result : 1;
}
