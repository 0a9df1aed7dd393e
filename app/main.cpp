// qvr1config: the QVR-1 configuration utility.

#include <QApplication>
#include <QCommandLineParser>
#include <QTabWidget>
#include <QTimer>

#include "LineDevicePort.h"
#include "LineWorker.h"
#include "QvrVersion.h"
#include "TLogoAppForm.h"

namespace {

// For the documentation and the run script: shows the window, writes a
// picture of it and quits.
void ScheduleScreenshot(TLogoAppForm &window, const QString &file, int page)
{
    if (auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl")); pages && page >= 0)
        pages->setCurrentIndex(page);
    QTimer::singleShot(500, &window, [&window, file] {
        const bool saved = window.grab().save(file, "PNG");
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvr1config"));
    QApplication::setApplicationVersion(QStringLiteral(QVR1_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Write a picture of the window to FILE and quit."),
                                  QStringLiteral("FILE"));
    QCommandLineOption page(QStringLiteral("page"), QStringLiteral("The page shown in the picture, 0-3."),
                            QStringLiteral("N"), QStringLiteral("-1"));
    // Options for the documentation, not for users.
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    page.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(screenshot);
    parser.addOption(page);
    parser.process(app);

    // The line to the mixer: whatever COM1-COM4 stand for (a serial device
    // or a device server's address), on the real clock.
    TLogoAppForm window(std::make_unique<LineWorker>(std::make_unique<LineDevicePort>(), nullptr));
    window.show();
    if (parser.isSet(screenshot))
        ScheduleScreenshot(window, parser.value(screenshot), parser.value(page).toInt());
    return QApplication::exec();
}
