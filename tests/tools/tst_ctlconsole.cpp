// The names Windows keeps for devices, which qvr1ctl's -o refuses there:
// tested on the names alone, never by writing to one.

#include <QTest>

#include "CtlConsole.h"

// Runs CtlConsole::IsWindowsDeviceName over a table of paths: Qt Test calls deviceNames once for
// each row that deviceNames_data adds, and the test needs no file or device to exist.
class TestCtlConsole : public QObject
{
    Q_OBJECT

private slots:
    void deviceNames_data();
    void deviceNames();
};

void TestCtlConsole::deviceNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("device");

    for (const char *name : {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // Only the digits 1 to 9 make a port name; COM0, COM10 and LPT0 below hold both ends of that
    // range.
    for (int n = 1; n <= 9; ++n) {
        QTest::addRow("COM%d", n) << QStringLiteral("COM%1").arg(n) << true;
        QTest::addRow("LPT%d", n) << QStringLiteral("LPT%1").arg(n) << true;
    }
    QTest::newRow("lower case") << "nul" << true;
    QTest::newRow("mixed case") << "Com3" << true;
    QTest::newRow("with an extension") << "nul.qvx" << true;
    // The name ends at the first dot: cutting at the last would leave "aux.tar" and miss the
    // device.
    QTest::newRow("with two extensions") << "aux.tar.gz" << true;
    QTest::newRow("with a colon") << "COM1:" << true;
    QTest::newRow("spaces before the dot") << "CON  .txt" << true;
    QTest::newRow("in a folder") << "C:\\Users\\Installer\\lpt1.qvx" << true;
    QTest::newRow("in a folder, forward slashes") << "out/prn.txt" << true;
    // No slash follows the drive, so splitting at slashes alone would leave "C:nul".
    QTest::newRow("after a drive") << "C:nul" << true;

    QTest::newRow("COM0") << "COM0" << false;
    QTest::newRow("COM10") << "COM10" << false;
    QTest::newRow("LPT0") << "lpt0.txt" << false;
    QTest::newRow("a longer name") << "console.qvx" << false;
    QTest::newRow("a name that ends in one") << "mynul.qvx" << false;
    // Only the last part of the path counts, here "out.qvx".
    QTest::newRow("NUL as a folder") << "nul\\out.qvx" << false;
    QTest::newRow("an ordinary file") << "hotel.qvx" << false;
    QTest::newRow("the standard output") << "-" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCtlConsole::deviceNames()
{
    QFETCH(QString, path);
    QFETCH(bool, device);
    QCOMPARE(CtlConsole::IsWindowsDeviceName(path), device);
}

QVR_TEST_APPLESS_MAIN(TestCtlConsole)
#include "tst_ctlconsole.moc"
