// qvr1config: the QVR-1 configuration utility.

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "Allocator.h"
#include "CommandLine.h"
#include "LineDevicePort.h"
#include "LineWorker.h"
#include "QvrVersion.h"
#include "TLogoAppForm.h"

namespace {

// For the documentation and the run script: shows the window, writes a
// picture of it and quits.
void ScheduleScreenshot(QWidget &window, const QString &file, int page)
{
    if (auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl")); pages && page >= 0)
        pages->setCurrentIndex(page);
    QTimer::singleShot(500, &window, [&window, file] {
        const bool saved = window.grab().save(file, "PNG");
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

QStringList Arguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    KeepAllocatorThresholds();
    QCoreApplication::setApplicationName(QStringLiteral("qvr1config"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QVR1_VERSION));

    // --help and --version answer on a terminal with no display: they are
    // seen before the application object, which would need one.
    CommandLine commandLine;
    if (commandLine.EndsWithoutWindow(Arguments(argc, argv)))
        commandLine.PrintAndExit(argc, argv);

    QApplication app(argc, argv);
    commandLine.Process(QApplication::arguments());

    // The line to the mixer: whatever COM1-COM4 stand for (a serial device
    // or a device server's address), on the real clock.
    TLogoAppForm window(std::make_unique<LineWorker>(std::make_unique<LineDevicePort>(), nullptr));
    window.show();
    window.OpenStartFile(commandLine.File());
    if (const QString screenshot = commandLine.Screenshot(); !screenshot.isEmpty())
        ScheduleScreenshot(window, screenshot, commandLine.Page());
    return QApplication::exec();
}
