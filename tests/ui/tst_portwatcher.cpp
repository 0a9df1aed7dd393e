// The port watcher that looks for the port of a lost line: what it waits
// for (a device path that exists again, the line free), and that it opens
// the port once its cable is back, on the simulated mixer in virtual time.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "PortWatcher.h"
#include "SimulatedLine.h"

Q_DECLARE_METATYPE(PortOpening)

class TestPortWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<PortOpening>(); }
    void opensOnceTheDeviceIsBack();
    void waitsForAFreeLine();
    void anAddressIsTriedByOpening();
    void stoppedLookHasNoEnd();

private:
    // Runs what the line has queued, then delivers its ends.
    static void Drain(LineWorker &worker)
    {
        QVERIFY(worker.RunSync([](CommandChannel &) { return Result::Success(); }));
        QCoreApplication::processEvents();
    }
};

void TestPortWatcher::opensOnceTheDeviceIsBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    SimulatedLine line;
    line.Cable->Pull();
    PortWatcher watcher(*line.Worker, [] { return true; });
    QSignalSpy back(&watcher, &PortWatcher::Back);
    watcher.Watch(2, device);
    QVERIFY(watcher.IsWatching());

    // No device: nothing goes to the line.
    watcher.LookNow();
    QVERIFY(!watcher.IsTrying());

    // The device, but the cable still out: the open fails, the look goes on.
    QVERIFY(QFile(device).open(QIODevice::WriteOnly));
    watcher.LookNow();
    QVERIFY(watcher.IsTrying());
    QTRY_VERIFY(!watcher.IsTrying());
    QVERIFY(watcher.IsWatching());
    QCOMPARE(back.size(), 0);

    line.Cable->PutBack();
    watcher.LookNow();
    QTRY_COMPARE(back.size(), 1);
    const auto opening = back.first().first().value<PortOpening>();
    QCOMPARE(opening.Port, 2);
    QVERIFY(opening.Opened);
    QCOMPARE(opening.Device, device);
    QVERIFY(!watcher.IsWatching());
}

void TestPortWatcher::waitsForAFreeLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyS0"));
    QVERIFY(QFile(device).open(QIODevice::WriteOnly));
    SimulatedLine line;
    bool free = false;
    PortWatcher watcher(*line.Worker, [&free] { return free; });
    QSignalSpy back(&watcher, &PortWatcher::Back);
    watcher.Watch(1, device);
    watcher.LookNow();
    QVERIFY(!watcher.IsTrying());
    free = true;
    // The timer's own look, once a second.
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 5000);
}

void TestPortWatcher::anAddressIsTriedByOpening()
{
    SimulatedLine line;
    PortWatcher watcher(*line.Worker, [] { return true; });
    QSignalSpy back(&watcher, &PortWatcher::Back);
    watcher.Watch(1, QStringLiteral("tcp://127.0.0.1:4001"));
    watcher.LookNow();
    QVERIFY(watcher.IsTrying());
    QTRY_COMPARE(back.size(), 1);
}

void TestPortWatcher::stoppedLookHasNoEnd()
{
    SimulatedLine line;
    PortWatcher watcher(*line.Worker, [] { return true; });
    QSignalSpy back(&watcher, &PortWatcher::Back);
    watcher.Watch(1, QStringLiteral("COM1"));
    watcher.LookNow();
    QVERIFY(watcher.IsTrying());
    // Another port picked meanwhile: the open under way is not news.
    watcher.Stop();
    Drain(*line.Worker);
    QCOMPARE(back.size(), 0);
    QVERIFY(!watcher.IsTrying());
}

QVR_TEST_MAIN(TestPortWatcher)
#include "tst_portwatcher.moc"
