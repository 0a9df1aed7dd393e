#include <latch>
#include <memory>
#include <stdexcept>

#include <poll.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "Clock.h"
#include "CommandChannel.h"
#include "LineWorker.h"
#include "PortNames.h"
#include "PtyPair.h"
#include "ScriptedPort.h"
#include "WorkerHeldBusy.h"

namespace {

// Everything the worker tells its owner, as the owner's thread receives it.
class Observer : public QObject
{
public:
    struct Tick
    {
        int Done;
        int Total;
        qint64 MsLeft;
        bool operator==(const Tick &) const = default;
    };
    struct Line
    {
        LogColor Color;
        QByteArray Text;
        bool operator==(const Line &) const = default;
    };

    explicit Observer(LineWorker &worker)
    {
        connect(&worker, &LineWorker::LogEvent, this, [this](LogColor color, const QByteArray &text, const QTime &at) {
            Note();
            Lines.append({color, text});
            Times.append(at);
        });
        connect(&worker, &LineWorker::Progress, this, [this](int done, int total, qint64 msLeft) {
            Note();
            Ticks.append({done, total, msLeft});
        });
        connect(&worker, &LineWorker::Finished, this, [this](const Result &result) {
            Note();
            Results.append(result);
        });
    }

    // Lets the owner's event loop run until `count` jobs have finished.
    bool WaitFinished(int count = 1)
    {
        const QDeadlineTimer deadline(10000);
        while (Results.size() < count && !deadline.hasExpired())
            QTest::qWait(5);
        return Results.size() >= count;
    }

    QList<Line> Lines;
    QList<QTime> Times; // of day, one per line
    QList<Tick> Ticks;
    QList<Result> Results;
    bool DeliveredElsewhere = false;

private:
    void Note()
    {
        if (QThread::currentThread() != thread())
            DeliveredElsewhere = true;
    }
};

// A worker on a scripted line in virtual time.
struct Fixture
{
    Fixture()
    {
        auto owned = std::make_unique<ScriptedPort>(clock);
        port = owned.get();
        worker = std::make_unique<LineWorker>(std::move(owned), &clock);
        observer = std::make_unique<Observer>(*worker);
    }

    VirtualClock clock;
    ScriptedPort *port;
    std::unique_ptr<LineWorker> worker;
    std::unique_ptr<Observer> observer;
};

LineJob SendBodies(int count)
{
    return [count](CommandChannel &channel) {
        for (int i = 1; i <= count; ++i)
            channel.SendCommand("OP" + QByteArray::number(i) + ",LV", ModeSend);
        return Result::Success();
    };
}

} // namespace

class TestLineWorker : public QObject
{
    Q_OBJECT

private slots:
    void jobRunsOnTheLineThread();
    void logEventsArriveInOrder();
    void progressCountsAndEstimates();
    void cancelStopsAfterTheExchangeUnderWay();
    void cancelFromTheOwnerDuringARealTimeJob();
    void secondJobWhileBusyIsRefused();
    void latestEditOfAUnitReplacesTheOneWaiting();
    void droppedEditsNeverRun();
    void runSyncReturnsTheResultAndKeepsTheBuffer();
    void failingJobLeavesTheWorkerUsable();
    void destroyingEndsARunningJob();
    void commandGoesOutInPiecesOverARealLine();
    void idleWorkerStaysQuietAfterTheLineDrops();
};

void TestLineWorker::jobRunsOnTheLineThread()
{
    Fixture f;
    QThread *ranOn = nullptr;
    QVERIFY(f.worker->Start([&](CommandChannel &) {
        ranOn = QThread::currentThread();
        return Result::Failure(QStringLiteral("from the job"));
    }));
    QVERIFY(f.observer->WaitFinished());
    QVERIFY(ranOn != nullptr);
    QVERIFY(ranOn != QThread::currentThread());
    QVERIFY(!f.observer->Results.constFirst().Ok);
    QCOMPARE(f.observer->Results.constFirst().Message, QStringLiteral("from the job"));
    QVERIFY(!f.observer->DeliveredElsewhere);
    QVERIFY(!f.worker->IsBusy());
}

void TestLineWorker::logEventsArriveInOrder()
{
    Fixture f;
    f.port->Responder = [](const QByteArray &command) {
        return command.startsWith("<OP3") ? QByteArray("<op3,!/>") : command.toLower();
    };
    QVERIFY(f.worker->Start(SendBodies(4), 4));
    QVERIFY(f.observer->WaitFinished());

    const QList<Observer::Line> expected{
        {LogColor::Black, "<OP1,LV/>"}, {LogColor::Green, "<op1,lv/>"}, {LogColor::Black, "<OP2,LV/>"},
        {LogColor::Green, "<op2,lv/>"}, {LogColor::Black, "<OP3,LV/>"}, {LogColor::Red, "<op3,!/>"},
        {LogColor::Black, "<OP4,LV/>"}, {LogColor::Green, "<op4,lv/>"},
    };
    QCOMPARE(f.observer->Lines, expected);
    QVERIFY(!f.observer->DeliveredElsewhere);
}

void TestLineWorker::progressCountsAndEstimates()
{
    Fixture f;
    LineWorker &worker = *f.worker;
    // Each of these exchanges takes 200 ms of virtual time; after the first
    // the job learns that there are six in all.
    QVERIFY(worker.Start(
        [&worker](CommandChannel &channel) {
            channel.SendCommand("SY,VQ", ModeSend);
            worker.SetTotal(6);
            return SendBodies(5)(channel);
        },
        1));
    QVERIFY(f.observer->WaitFinished());

    const QList<Observer::Tick> expected{
        {1, 1, 0}, {2, 6, 800}, {3, 6, 600}, {4, 6, 400}, {5, 6, 200}, {6, 6, 0},
    };
    QCOMPARE(f.observer->Ticks, expected);
}

void TestLineWorker::cancelStopsAfterTheExchangeUnderWay()
{
    Fixture f;
    LineWorker &worker = *f.worker;
    f.port->Responder = [&worker](const QByteArray &command) {
        if (command.startsWith("<OP3"))
            worker.RequestCancel();
        return QByteArray("<ok/>");
    };
    QList<bool> cancelSeen;
    QVERIFY(worker.Start(
        [&cancelSeen](CommandChannel &channel) {
            for (int i = 1; i <= 8; ++i) {
                channel.SendCommand("OP" + QByteArray::number(i) + ",LV", ModeSend);
                channel.WaitMs(500);
                cancelSeen.append(channel.IsCancelled());
            }
            return Result::Success();
        },
        8));
    QVERIFY(f.observer->WaitFinished());

    QCOMPARE(f.port->Commands, (QByteArrayList{"<OP1,LV/>", "<OP2,LV/>", "<OP3,LV/>"}));
    QCOMPARE(f.observer->Ticks.size(), 3);
    QCOMPARE(f.observer->Lines.size(), 6);
    QCOMPARE(f.observer->Lines.constLast(), (Observer::Line{LogColor::Green, "<ok/>"}));
    QCOMPARE(cancelSeen.mid(0, 3), (QList<bool>{false, false, true}));

    // The next job starts afresh on the same channel.
    QVERIFY(worker.Start(SendBodies(1), 1));
    QVERIFY(f.observer->WaitFinished(2));
    QCOMPARE(f.port->Commands.size(), 4);
}

void TestLineWorker::cancelFromTheOwnerDuringARealTimeJob()
{
    VirtualClock lineClock;
    auto owned = std::make_unique<ScriptedPort>(lineClock);
    ScriptedPort *port = owned.get();
    // The real clock: each exchange waits 100 ms before its read.
    LineWorker worker(std::move(owned), nullptr);
    Observer observer(worker);
    connect(&worker, &LineWorker::Progress, &observer, [&worker](int done) {
        if (done == 2)
            worker.RequestCancel();
    });

    QVERIFY(worker.Start(SendBodies(20), 20));
    QVERIFY(observer.WaitFinished());

    // The request reaches the line thread while the third exchange may
    // already be under way; that one completes, nothing after it starts.
    const qsizetype sent = port->Commands.size();
    QVERIFY2(sent >= 2 && sent <= 3, qPrintable(QString::number(sent)));
    QCOMPARE(observer.Ticks.size(), sent);
    QCOMPARE(observer.Lines.size(), 2 * sent);
}

void TestLineWorker::secondJobWhileBusyIsRefused()
{
    Fixture f;
    WorkerHeldBusy busy(*f.worker);
    QVERIFY(busy.Started());

    bool secondRan = false;
    QVERIFY(f.worker->IsBusy());
    QVERIFY(!f.worker->Start([&](CommandChannel &) {
        secondRan = true;
        return Result::Success();
    }));
    const Result sync = f.worker->RunSync([&](CommandChannel &) {
        secondRan = true;
        return Result::Success();
    });
    QVERIFY(!sync.Ok);
    QVERIFY(!sync.Message.isEmpty());

    busy.Release();
    QVERIFY(f.observer->WaitFinished());
    QVERIFY(!f.worker->IsBusy());
    QVERIFY(!secondRan);
    QCOMPARE(f.observer->Results.size(), 1);
    QVERIFY(f.worker->Start(SendBodies(1)));
    QVERIFY(f.observer->WaitFinished(2));
}

// While the line is busy, edits queue up behind it; of several edits of
// one unit only the newest goes, in the place of the first.
void TestLineWorker::latestEditOfAUnitReplacesTheOneWaiting()
{
    Fixture f;
    // A transfer the user cancelled leaves the channel cancelled; the edits
    // made after it still go.
    WorkerHeldBusy busy(*f.worker, [](CommandChannel &channel) { channel.RequestCancel(); });
    QVERIFY(busy.Started());

    QStringList done;
    int replaced = 0;
    const auto edit = [&f, &done, &replaced](const QString &key, const QByteArray &body) {
        replaced += f.worker->QueueLatest(
            key,
            [body](CommandChannel &channel) {
                channel.SendCommand(body, ModeSend);
                return Result::Success();
            },
            f.observer.get(), [&done, body](const Result &) { done << QString::fromLatin1(body); });
    };
    for (int level = 1; level <= 20; ++level)
        edit(QStringLiteral("Zone 3 Level"), "Z3.MU,L" + QByteArray::number(level));
    edit(QStringLiteral("Zone 4 Level"), "Z4.MU,L5");
    edit(QStringLiteral("Zone 3 Level"), "Z3.MU,L40");
    // Every edit of zone 3 after the first took the place of the one waiting.
    QCOMPARE(replaced, 20);
    busy.Release();

    QTRY_COMPARE(done, (QStringList{"Z3.MU,L40", "Z4.MU,L5"}));
    QCOMPARE(f.port->Commands, (QByteArrayList{"<Z3.MU,L40/>", "<Z4.MU,L5/>"}));
}

void TestLineWorker::droppedEditsNeverRun()
{
    Fixture f;
    WorkerHeldBusy busy(*f.worker);
    QVERIFY(busy.Started());
    bool ran = false;
    f.worker->QueueLatest(QStringLiteral("Input 1 Gain"),
                          [&ran](CommandChannel &) {
                              ran = true;
                              return Result::Success();
                          },
                          f.observer.get(), {});
    QCOMPARE(f.worker->DropQueuedLatest(), 1);
    QCOMPARE(f.worker->DropQueuedLatest(), 0);
    busy.Release();
    QVERIFY(f.observer->WaitFinished());
    // A job queued after the drop runs, so everything before it is over.
    bool after = false;
    f.worker->Queue([](CommandChannel &) { return Result::Success(); }, f.observer.get(),
                    [&after](const Result &) { after = true; });
    QTRY_VERIFY(after);
    QVERIFY(!ran);
}

void TestLineWorker::runSyncReturnsTheResultAndKeepsTheBuffer()
{
    Fixture f;
    f.port->Responder = [](const QByteArray &) { return QByteArray("<sy,vq,1.05/>"); };
    QVERIFY(f.worker->RunSync(SendBodies(2)).Ok);

    QThread *ranOn = nullptr;
    const Result second = f.worker->RunSync([&](CommandChannel &channel) {
        ranOn = QThread::currentThread();
        return channel.ReceiveBuffer().size() == 2 ? Result::Failure(QString::fromLatin1(channel.LastReply()))
                                                   : Result::Success();
    });
    QVERIFY(ranOn != QThread::currentThread());
    QVERIFY(!second.Ok);
    QCOMPARE(second.Message, QStringLiteral("<sy,vq,1.05/>"));
    QVERIFY(!f.worker->IsBusy());
    // Finished belongs to Start alone; the log and progress come all the
    // same. Everything the job emitted was posted before RunSync returned.
    QTRY_COMPARE(f.observer->Ticks.size(), 2);
    QCoreApplication::processEvents();
    QVERIFY(f.observer->Results.isEmpty());
}

void TestLineWorker::failingJobLeavesTheWorkerUsable()
{
    Fixture f;
    QVERIFY(f.worker->Start([](CommandChannel &) -> Result { throw std::runtime_error("line job broke"); }));
    QVERIFY(f.observer->WaitFinished());
    QCOMPARE(f.observer->Results.constFirst().Message, QStringLiteral("line job broke"));

    // Opening a port is a job like any other.
    QVERIFY(f.worker->Start([](CommandChannel &channel) {
        return channel.Port().Open(3) ? Result::Success() : Result::Failure(QStringLiteral("no port"));
    }));
    QVERIFY(f.observer->WaitFinished(2));
    QVERIFY(f.observer->Results.at(1).Ok);
    QCOMPARE(f.port->OpenedPort, 3);
}

void TestLineWorker::destroyingEndsARunningJob()
{
    // A minute of the real clock: only the cancel can end the wait early.
    VirtualClock lineClock;
    auto worker = std::make_unique<LineWorker>(std::make_unique<ScriptedPort>(lineClock), nullptr);
    std::latch started(1);
    bool endedByCancel = false;
    QVERIFY(worker->Start([&](CommandChannel &channel) {
        started.count_down();
        channel.WaitMs(60000);
        endedByCancel = channel.IsCancelled();
        return Result::Success();
    }));
    started.wait();

    worker.reset();
    QVERIFY(endedByCancel);
}

void TestLineWorker::commandGoesOutInPiecesOverARealLine()
{
    PtyPair pty;
    QVERIFY(pty.IsValid());
    SetPortDevice(1, pty.SlavePath());
    LineWorker worker;
    Observer observer(worker);

    const QByteArray body = "OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW";
    QVERIFY(worker.Start([body](CommandChannel &channel) {
        if (!channel.Port().Open(1))
            return Result::Failure(QStringLiteral("no port"));
        channel.SendCommand(body, ModeSend);
        return Result::Success();
    }));

    // The far end: note when each byte comes, answer once the command is whole.
    QElapsedTimer timer;
    timer.start();
    QList<qint64> arrivals;
    QTime firstByteAt;
    QByteArray received;
    while (!received.endsWith("/>") && timer.elapsed() < 5000) {
        pollfd fd{pty.Master(), POLLIN, 0};
        if (::poll(&fd, 1, 50) <= 0)
            continue;
        char buffer[64];
        const ssize_t n = ::read(pty.Master(), buffer, sizeof buffer);
        if (n > 0 && !firstByteAt.isValid())
            firstByteAt = QTime::currentTime();
        for (ssize_t i = 0; i < n; ++i)
            arrivals.append(timer.elapsed());
        if (n > 0)
            received.append(buffer, n);
    }
    QVERIFY(pty.Send("<op1,nm/>"));
    QVERIFY(observer.WaitFinished());

    QCOMPARE(received, "<" + body + "/>");
    QCOMPARE(arrivals.size(), 33);
    // Pieces of 16, 16 and 1 with the mixer's pause before the next: the
    // 250 ms, less what a busy far end may lose in noting the arrivals.
    for (int i : {16, 32})
        QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= 200,
                 qPrintable(QString::number(arrivals.at(i) - arrivals.at(i - 1))));
    QVERIFY(observer.Results.constFirst().Ok);
    const QList<Observer::Line> expected{{LogColor::Black, "<" + body + "/>"}, {LogColor::Green, "<op1,nm/>"}};
    QCOMPARE(observer.Lines, expected);
    // The command is logged once its last piece and pause are over, and
    // carries the time its first byte went out; the reply the time it came.
    const QTime commandAt = observer.Times.at(0);
    QVERIFY2(commandAt.msecsTo(firstByteAt) >= 0, qPrintable(commandAt.toString(Qt::ISODateWithMs) + QLatin1Char(' ')
                                                             + firstByteAt.toString(Qt::ISODateWithMs)));
    QVERIFY(firstByteAt.msecsTo(observer.Times.at(1)) >= 2 * CommandChannel::PiecePauseMs);
}

void TestLineWorker::idleWorkerStaysQuietAfterTheLineDrops()
{
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(pty->IsValid());
    SetPortDevice(1, pty->SlavePath());
    LineWorker worker;
    QVERIFY(worker.RunSync([](CommandChannel &channel) {
        return channel.Port().Open(1) ? Result::Success() : Result::Failure(QStringLiteral("no port"));
    }));
    // Bytes that come between jobs wait for the next ones, none lost.
    QVERIFY(pty->Send("<late/>"));
    QByteArray late;
    const auto readJob = [](CommandChannel &channel) {
        return Result::Failure(QString::fromLatin1(channel.Port().Read()));
    };
    const QDeadlineTimer deadline(5000);
    while (!late.endsWith("/>") && !deadline.hasExpired())
        late += worker.RunSync(readJob).Message.toLatin1();
    QCOMPARE(late, QByteArray("<late/>"));

    // The far end hangs up while the port stays open (what that costs an
    // idle line thread is measured by bench/wire_timing). The line still
    // answers: once the hang-up has reached the port, reads end and writes
    // report nothing sent.
    pty.reset();
    const auto deadJob = [](CommandChannel &channel) {
        return channel.Port().Write("<SY,VQ/>") == 0 && channel.Port().Read().isEmpty()
                   ? Result::Success()
                   : Result::Failure(QStringLiteral("dead line took bytes"));
    };
    Result dead;
    const QDeadlineTimer hungUp(5000);
    do {
        dead = worker.RunSync(deadJob);
    } while (!dead.Ok && !hungUp.hasExpired());
    QVERIFY2(dead.Ok, qPrintable(dead.Message));
}

QVR_TEST_GUILESS_MAIN(TestLineWorker)
#include "tst_lineworker.moc"
