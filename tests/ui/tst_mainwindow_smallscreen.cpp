// The main window on a screen smaller than the window: it starts at the
// screen's left and top edges, whatever the stored position says.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "OffscreenScreen.h"
#include "PortsNowhere.h"
#include "SettingsStore.h"
#include "TLogoAppForm.h"

class TestSmallScreen : public QObject
{
    Q_OBJECT

private slots:
    void windowWiderThanScreenStartsAtLeftEdge();
};

void TestSmallScreen::windowWiderThanScreenStartsAtLeftEdge()
{
    QSettings store = SettingsStore();
    store.clear();
    store.setValue(QStringLiteral("Xpos"), 250);
    store.setValue(QStringLiteral("Ypos"), 100);
    PointEveryPortNowhere(store);

    const QRect screen = QGuiApplication::screens().first()->geometry();
    QCOMPARE(screen.size(), QSize(400, 300));
    TLogoAppForm w;
    QVERIFY(w.width() >= screen.width());
    QVERIFY(w.height() >= screen.height());
    QCOMPARE(w.pos(), QPoint(0, 0));
}

// The platform is set up before the application object exists.
static int RunSmallScreen(int argc, char *argv[])
{
    // In the working folder (OffscreenScreen.h says why).
    QTemporaryDir dir(QStringLiteral("screens-XXXXXX"));
    if (!UseOffscreenScreen(dir, "small", {400, 300}))
        return 2;

    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}
QVR_TEST_PROGRAM(RunSmallScreen)

#include "tst_mainwindow_smallscreen.moc"
