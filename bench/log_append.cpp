// log_append: what appending to the communication log costs as it grows, up
// to 200,000 lines, twice the number it keeps: the time of each 10,000
// appends (a command or a reply each, as the line worker delivers them), with
// the log window shown offscreen and the events handled after every append,
// as they are during a transfer. Flat from first to last is what is wanted.
// Usage: log_append [lines]

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTime>

#include "TLogDlog.h"

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 200000;
    constexpr int Block = 10000;

    TLogDlog log;
    log.show();
    QApplication::processEvents();

    QElapsedTimer all;
    all.start();
    QElapsedTimer block;
    block.start();
    double first = 0;
    double last = 0;
    for (int n = 0; n < total; ++n) {
        const QByteArray zone = QByteArray::number(n % 8 + 1);
        if (n % 2 == 0)
            log.LogText(LogColor::Black, "<Z" + zone + ",L" + QByteArray::number(n % 63) + "/>", QTime::currentTime());
        else
            log.LogText(LogColor::Green, "<z" + zone + ",l" + QByteArray::number(n % 63) + "/>", QTime::currentTime());
        QApplication::processEvents();
        if ((n + 1) % Block == 0) {
            const double us = double(block.nsecsElapsed()) / 1000.0 / Block;
            std::printf("appends %6d-%6d: %7.1f us each, %6d lines in the log\n", n + 1 - Block, n + 1, us,
                        log.Edit()->document()->blockCount());
            std::fflush(stdout);
            if (n + 1 == Block)
                first = us;
            last = us;
            block.restart();
        }
    }
    std::printf("%d appends in %.1f s; first 10,000 %.1f us each, last 10,000 %.1f us each (ratio %.2f)\n", total,
                double(all.elapsed()) / 1000.0, first, last, first > 0 ? last / first : 0.0);
    return 0;
}
