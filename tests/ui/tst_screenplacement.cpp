// Where a window kept from an earlier run goes on the screens there are now:
// a title bar on a screen stays, one on none comes onto the nearest.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QTest>

#include "ScreenPlacement.h"

// Each row gives a window frame, a set of screens and the top-left corner expected for the window.
// The screens come from the row and not from the machine, so the result is the same on any
// display.
class TestScreenPlacement : public QObject
{
    Q_OBJECT

private slots:
    void keepTitleBarOnScreen_data();
    void keepTitleBarOnScreen();
};

void TestScreenPlacement::keepTitleBarOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("expected");

    const QSize window(723, 484);
    const QList<QRect> one = {QRect(0, 0, 1280, 1024)};
    // A second screen on the left, lower down, and one at the right.
    const QList<QRect> three = {QRect(0, 0, 1920, 1080), QRect(-1280, 200, 1280, 1024), QRect(1920, 0, 1024, 768)};

    QTest::newRow("centred") << QRect(QPoint(278, 270), window) << one << QPoint(278, 270);
    QTest::newRow("hanging out right, title bar to grab")
        << QRect(QPoint(1230, 100), window) << one << QPoint(1230, 100);
    // The window reaches from x -680 to 43, which leaves 43 pixels of its title bar on the screen,
    // enough to stay where it is.
    QTest::newRow("hanging out left, title bar to grab")
        << QRect(QPoint(-680, 100), window) << one << QPoint(-680, 100);
    // Only 1280 - 1250 = 30 pixels are left on the screen, so the window moves, just far enough to
    // be whole: x becomes 557 and y stays 100.
    QTest::newRow("too little to grab on the right")
        << QRect(QPoint(1250, 100), window) << one << QPoint(1280 - 723, 100);
    QTest::newRow("far left") << QRect(QPoint(-100000, 300), window) << one << QPoint(0, 300);
    QTest::newRow("far left and below") << QRect(QPoint(-100000, 5000), window) << one << QPoint(0, 1024 - 484);
    QTest::newRow("title bar above the top") << QRect(QPoint(300, -400), window) << one << QPoint(300, 0);
    QTest::newRow("title bar half above the top") << QRect(QPoint(300, -10), window) << one << QPoint(300, -10);
    // Only 9 pixels are above the bottom edge (1024 - 1015), so the window comes up until it is
    // whole, to y 540. The row before loses 10 pixels at the top and stays.
    QTest::newRow("title bar below the bottom") << QRect(QPoint(300, 1015), window) << one << QPoint(300, 1024 - 484);
    QTest::newRow("on the second screen") << QRect(QPoint(-1000, 400), window) << three << QPoint(-1000, 400);
    QTest::newRow("left of the second screen") << QRect(QPoint(-5000, 600), window) << three << QPoint(-1280, 600);
    // The second screen begins 76 pixels below the title bar's y (200 - 100, less its height at
    // most), while the first is 177 pixels to the right (-900 + 723 = -177), so the window drops
    // straight down.
    QTest::newRow("above the second screen, nearest it")
        << QRect(QPoint(-900, 100), window) << three << QPoint(-900, 200);
    QTest::newRow("below the third screen")
        << QRect(QPoint(2400, 800), window) << three << QPoint(2944 - 723, 768 - 484);
    // A window that cannot fit gets its top-left corner on the screen, so that the title bar is
    // the part that shows.
    QTest::newRow("larger than the screen") << QRect(QPoint(-3000, -3000), QSize(1400, 1100)) << one << QPoint(0, 0);
    // All 30 pixels of this window are on the screen (1250 to 1280). Being narrower than the width
    // otherwise asked for must not make it move.
    QTest::newRow("narrower than the grab") << QRect(QPoint(1250, 10), QSize(30, 30)) << one << QPoint(1250, 10);
    // With no screen to go by, the position comes back unchanged.
    QTest::newRow("no screens") << QRect(QPoint(-100000, -100000), window) << QList<QRect>()
                                << QPoint(-100000, -100000);
}

void TestScreenPlacement::keepTitleBarOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, expected);
    QCOMPARE(ScreenPlacement::KeepTitleBarOnScreen(frame, 24, screens), expected);
}

QVR_TEST_GUILESS_MAIN(TestScreenPlacement)
#include "tst_screenplacement.moc"
