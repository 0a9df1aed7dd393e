// The window of the Windows build as the program starts it (the serial line
// on COM1, the settings in the registry), run under Wine by wine_e2e.py with
// COM1 mapped to qvr1sim's pseudo-terminal: presses Read QVR1, waits for the
// read, saves what the pages then hold as OUT.qvx, moves the window and
// closes it, which stores the window's settings under HKEY_CURRENT_USER.
// Prints the read's outcome and every message box's text; exits 0 when the
// read ended and the file was written.
//
// Usage: wine_window OUT.qvx

#include <cstdio>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "ConfigFile.h"
#include "LineDevicePort.h"
#include "LineWorker.h"
#include "MessageBoxCatcher.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvr1config"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: wine_window OUT.qvx\n");
        return 2;
    }
    MessageBoxCatcher boxes;
    TLogoAppForm window(std::make_unique<LineWorker>(std::make_unique<LineDevicePort>(), nullptr));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "wine_window: the window never showed\n");
        return 1;
    }
    std::printf("port COM%d\n", window.CheckedPort());
    auto *read = window.findChild<QPushButton *>(QStringLiteral("ReadQvr1Button"));
    if (!read) {
        std::fprintf(stderr, "wine_window: no Read QVR1 button\n");
        return 1;
    }
    QTest::mouseClick(read, Qt::LeftButton);
    const bool ended = QTest::qWaitFor([&window] { return !window.Transfer().IsRunning(); }, 180000);
    std::printf("outcome %s\n", qPrintable(window.TransferOutcomeText()));
    for (const QString &text : std::as_const(boxes.Texts))
        std::printf("box %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    const Result saved = SaveConfigFile(arguments.at(1), window.Config());
    if (!saved)
        std::fprintf(stderr, "wine_window: %s\n", qPrintable(saved.Message));
    // What was read is in OUT.qvx: closing asks nothing about unsaved changes.
    window.ClearModified();
    window.move(37, 41);
    const bool closed = window.close();
    std::printf("closed %d at %d,%d\n", closed ? 1 : 0, window.x(), window.y());
    std::fflush(stdout);
    return ended && saved && closed ? 0 : 1;
}
