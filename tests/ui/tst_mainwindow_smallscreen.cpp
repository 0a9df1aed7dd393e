// The main window on a screen smaller than the window: it starts at the
// screen's left and top edges, whatever the stored position says.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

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
    for (int n = 1; n <= 4; ++n)
        store.setValue(QStringLiteral("Devices/COM%1").arg(n), QStringLiteral("/nonexistent/qvr-tty%1").arg(n));
    store.sync();

    const QRect screen = QGuiApplication::screens().first()->geometry();
    QCOMPARE(screen.size(), QSize(400, 300));
    TLogoAppForm w;
    QVERIFY(w.width() >= screen.width());
    QVERIFY(w.height() >= screen.height());
    QCOMPARE(w.pos(), QPoint(0, 0));
}

int main(int argc, char *argv[])
{
    // A screen of 400 x 300 for the offscreen platform.
    // In the working folder, named relative to it: a drive letter's colon
    // would split the platform's options (the tests of the Windows build).
    QTemporaryDir dir(QStringLiteral("screens-XXXXXX"));
    const QString config = QDir::current().relativeFilePath(dir.filePath(QStringLiteral("screens.json")));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 400, "height": 300,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));

    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_smallscreen.moc"
