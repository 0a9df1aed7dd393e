// long_run: a day of Send Alls in the window, in virtual time, with the
// communication log open: the process's resident memory after the first
// 100 and after the last, and what the heap hands out. The log keeps its
// newest lines only and the line keeps only what its callers still read, so
// neither figure may grow once the log is full.
// Usage: long_run [SENDS]   (800 when not given)

#include <cstdio>
#include <memory>

#include <malloc.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "Allocator.h"
#include "Clock.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MixerSimulator.h"
#include "SimulatorLine.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"

namespace {

// Resident memory of this process, from the kernel, in MB.
double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// What the heap hands out at present, in MB: what the program holds, apart
// from what the allocator keeps back from the system.
double HeapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

DeviceConfig Site()
{
    DeviceConfig config;
    for (int o = 0; o < OutputCount; ++o) {
        config.Outputs[o].Name = "Zone of the hotel " + QByteArray::number(o);
        config.Outputs[o].Level = 10 + o;
    }
    config.System.EMSource = 4;
    return config;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    // As the program starts.
    KeepAllocatorThresholds();
    QApplication app(argc, argv);
    const int sends = argc > 1 ? QByteArray(argv[1]).toInt() : 800;
    if (sends < 100) {
        std::fprintf(stderr, "long_run: at least 100 sends\n");
        return 2;
    }

    MixerSimulator mixer;
    VirtualClock clock;
    TLogoAppForm window(std::make_unique<LineWorker>(std::make_unique<SimulatorLine>(mixer, clock), &clock));
    window.Config() = Site();
    window.show();
    window.findChild<QAction *>(QStringLiteral("LogWindowMenuItem"))->trigger();

    // The confirmation of each Send All is answered as a user does.
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("TSendDlg"))
            return;
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
            if (button->text() == QLatin1String("OK")) {
                button->click();
                return;
            }
        }
    });
    answer.start();

    int done = 0;
    double after100 = 0;
    // The log fills up to its cap over the first 150 or so; from then on
    // only the program's own growth shows.
    double logFull = 0;
    int logFullAt = 0;
    QElapsedTimer wall;
    wall.start();
    QObject::connect(&window.Transfer(), &TransferDialog::Ended, [&] {
        ++done;
        if (done == 100)
            after100 = ResidentMb();
        if (done % 100 == 0) {
            const int lines = window.Log().Edit()->document()->blockCount();
            std::printf("  after %d: RSS %.1f MB, heap in use %.1f MB, %d log lines\n", done, ResidentMb(),
                        HeapInUseMb(), lines);
            std::fflush(stdout);
            if (logFullAt == 0 && lines >= 99000) {
                logFullAt = done;
                logFull = ResidentMb();
            }
        }
        if (done == sends) {
            QCoreApplication::exit(0);
            return;
        }
        QTimer::singleShot(0, &window, [&window] { window.SendButtonClick(); });
    });
    QTimer::singleShot(0, &window, [&window] { window.SendButtonClick(); });
    QApplication::exec();

    const double atEnd = ResidentMb();
    std::printf("long_run: %d Send Alls with the log open (%d log lines kept), %.0f s of wall time; RSS %.1f MB after "
                "100, %.1f MB after %d: %+.1f MB; since the log was full (after %d, %.1f MB): %+.1f MB\n",
                done, window.Log().Edit()->document()->blockCount(), double(wall.elapsed()) / 1000.0, after100, atEnd,
                sends, atEnd - after100, logFullAt, logFull, logFullAt > 0 ? atEnd - logFull : 0.0);
    std::fflush(stdout);
    return done == sends ? 0 : 1;
}
