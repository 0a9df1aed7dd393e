#include <atomic>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "LineWorker.h"
#include "ScriptedPort.h"
#include "TLogDlog.h"
#include "TransferDialog.h"

namespace {

QByteArray Body(int n)
{
    return "Z1,N" + QByteArray::number(n);
}

// A job of `count` commands that stops when cancelled, saying how far it got.
LineJob Commands(int count)
{
    return [count](CommandChannel &channel) {
        for (int n = 1; n <= count; ++n) {
            if (channel.IsCancelled())
                return Result::Failure(QStringLiteral("Stopped after %1 commands.").arg(n - 1));
            channel.SendCommand(Body(n), ModeSend);
        }
        return Result::Success();
    };
}

// The log a run of the first `count` commands leaves: each command and its
// reply (the command in lower case) on their own lines.
QString LogOf(int count)
{
    QString text;
    for (int n = 1; n <= count; ++n) {
        const QString framed = QString::fromLatin1(CommandChannel::Frame(Body(n)));
        text += framed + QLatin1Char('\n') + framed.toLower() + QLatin1Char('\n');
    }
    return text;
}

// A worker on a scripted line in virtual time whose mixer answers every
// command at once, except that it can hold the line at one command until the
// test lets it go, to look at the window while a transfer is under way.
struct Line
{
    Line()
    {
        auto scripted = std::make_unique<ScriptedPort>(Clock);
        Port = scripted.get();
        Port->Responder = [this](const QByteArray &command) {
            if (Port->Commands.size() == HoldAt) {
                Reached.release();
                Go.acquire();
            }
            return command.toLower();
        };
        Worker = std::make_unique<LineWorker>(std::move(scripted), &Clock);
    }

    // A test that failed half-way must not leave the line thread waiting.
    ~Line()
    {
        HoldAt = -1;
        Go.release();
        Worker.reset();
    }

    VirtualClock Clock;
    ScriptedPort *Port = nullptr; // owned by the worker; read only while it is idle
    std::unique_ptr<LineWorker> Worker;
    std::atomic<int> HoldAt{-1};
    QSemaphore Reached;
    QSemaphore Go;
};

// Calls `atHold` on the GUI thread once the line is held, then lets it go.
void WhenHeld(Line &line, QObject *context, std::function<void()> atHold)
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [&line, poll, atHold] {
        if (!line.Reached.tryAcquire())
            return;
        poll->stop();
        atHold();
        line.Go.release();
    });
    poll->start(1);
}

// Starts `job` and handles events until its continuation has run; the end
// it saw, or nothing when it did not start or did not end in time.
std::optional<TransferEnd> RunToEnd(TransferDialog &transfer, const QString &title, LineJob job, int total)
{
    std::optional<TransferEnd> end;
    if (!transfer.Start(title, std::move(job), total, -1, [&end](const TransferEnd &e) { end = e; }))
        return std::nullopt;
    if (!QTest::qWaitFor([&end] { return end.has_value(); }, 20000))
        return std::nullopt;
    return end;
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

private slots:
    void progressText_data();
    void progressText();
    void runsToTheEnd();
    void cancelStopsAfterTheExchangeUnderWay();
    void countsShowAFewTimesASecond();
    void endState_data();
    void endState();
};

void TestTransfer::progressText_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<qint64>("msLeft");
    QTest::addColumn<QString>("text");

    QTest::newRow("minutes") << 123 << 345 << qint64(62000) << "123 of 345 commands, about 1 min 02 s left";
    QTest::newRow("seconds round up") << 1 << 28 << qint64(5001) << "1 of 28 commands, about 6 s left";
    QTest::newRow("just under a minute") << 5 << 10 << qint64(59500) << "5 of 10 commands, about 1 min 00 s left";
    QTest::newRow("nothing known yet") << 0 << 345 << qint64(-1) << "0 of 345 commands";
    QTest::newRow("done") << 345 << 345 << qint64(0) << "345 of 345 commands";
    QTest::newRow("no total") << 7 << 0 << qint64(1000) << "7 commands";
    QTest::newRow("one command") << 0 << 1 << qint64(300) << "0 of 1 command, about 1 s left";
    QTest::newRow("one command, no total") << 1 << 0 << qint64(0) << "1 command";
}

void TestTransfer::progressText()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(qint64, msLeft);
    QFETCH(QString, text);
    QCOMPARE(TransferDialog::ProgressText(done, total, msLeft), text);
}

void TestTransfer::runsToTheEnd()
{
    constexpr int count = 12;
    Line line;
    line.HoldAt = 3;
    QMainWindow main;
    main.show();
    TLogDlog log;
    TransferDialog transfer(*line.Worker, &main, &log);

    QList<QPair<int, int>> progress;
    connect(line.Worker.get(), &LineWorker::Progress, this, [&progress](int done, int total, qint64) {
        progress.append({done, total});
    });

    bool checkedWhileRunning = false;
    WhenHeld(line, this, [&] {
        QVERIFY(transfer.IsRunning());
        QVERIFY(!main.isEnabled());
        // The log fills while the transfer runs, not at its end.
        QVERIFY(QTest::qWaitFor([&] { return log.Edit()->toPlainText() == LogOf(2); }, 2000));
        // A second transfer is refused, and never reports an end.
        QVERIFY(!transfer.Start("Again", Commands(1), 1, -1,
                                [](const TransferEnd &) { QFAIL("a refused transfer ended"); }));
        // The hourglass shows over the main window from start to end.
        QCOMPARE(main.cursor().shape(), Qt::WaitCursor);
        checkedWhileRunning = true;
    });

    const std::optional<TransferEnd> end = RunToEnd(transfer, "Send All Outputs", Commands(count), count);
    QVERIFY(end);
    QVERIFY2(end->Status.Ok, qPrintable(end->Status.Message));
    QVERIFY(!end->Cancelled);
    QCOMPARE(main.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(checkedWhileRunning);
    QVERIFY(!transfer.IsRunning());
    QVERIFY(main.isEnabled());

    QCOMPARE(line.Port->Commands.size(), count);
    for (int n = 1; n <= count; ++n)
        QCOMPARE(line.Port->Commands.at(n - 1), CommandChannel::Frame(Body(n)));
    QTRY_COMPARE(log.Edit()->toPlainText(), LogOf(count));
    QTRY_COMPARE(progress.size(), count);
    QCOMPARE(progress.constLast(), qMakePair(count, count));
    for (int n = 1; n <= count; ++n)
        QCOMPARE(progress.at(n - 1).first, n);
    QVERIFY(main.findChildren<QProgressDialog *>().isEmpty());
}

void TestTransfer::cancelStopsAfterTheExchangeUnderWay()
{
    Line line;
    line.HoldAt = 3;
    QMainWindow main;
    main.show();
    TLogDlog log;
    TransferDialog transfer(*line.Worker, &main, &log);

    bool clicked = false;
    WhenHeld(line, this, [&] {
        QProgressDialog *progress = main.findChild<QProgressDialog *>();
        QVERIFY(progress);
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        QVERIFY(QTest::qWaitFor([progress] { return progress->isVisible(); }, 3 * TransferDialog::ShowDelayMs));
        // Two exchanges of 200 ms of virtual time done, eight to go at that pace.
        QCOMPARE(progress->labelText(), QStringLiteral("2 of 10 commands, about 2 s left"));
        QCOMPARE(progress->value(), 2);
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel && cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        clicked = true;
    });

    const std::optional<TransferEnd> end = RunToEnd(transfer, "Send All Outputs", Commands(10), 10);
    QVERIFY(end);
    QVERIFY(clicked);
    // The third command was on the line when Cancel came; it finished with
    // its reply, and nothing went out after it.
    QVERIFY(end->Cancelled);
    QCOMPARE(end->Status.Ok, false);
    QCOMPARE(end->Status.Message, QStringLiteral("Stopped after 3 commands."));
    QCOMPARE(line.Port->Commands.size(), 3);
    QTRY_COMPARE(log.Edit()->toPlainText(), LogOf(3));
    QVERIFY(main.isEnabled());
    QVERIFY(!transfer.IsRunning());

    // The line is free again for the next transfer.
    line.HoldAt = -1;
    const std::optional<TransferEnd> again = RunToEnd(transfer, "Send Output", Commands(1), 1);
    QVERIFY(again && again->Status.Ok && !again->Cancelled);
}

// Exchanges that come faster than the dialog takes its counts are not each
// painted; the newest count still shows, at the latest an interval later.
void TestTransfer::countsShowAFewTimesASecond()
{
    Line line;
    line.HoldAt = 3;
    QMainWindow main;
    main.show();
    TransferDialog transfer(*line.Worker, &main, nullptr);

    QPointer<QProgressDialog> progress;
    int barChanges = 0;
    QElapsedTimer burst;
    qint64 burstMs = -1;
    WhenHeld(line, this, [&] {
        progress = main.findChild<QProgressDialog *>();
        QVERIFY(progress);
        QVERIFY(QTest::qWaitFor([&progress] { return progress->isVisible(); }, 3 * TransferDialog::ShowDelayMs));
        // Coming up, it shows the newest count at once.
        QCOMPARE(progress->value(), 2);
        auto *bar = progress->findChild<QProgressBar *>();
        QVERIFY(bar);
        connect(bar, &QProgressBar::valueChanged, this, [&barChanges] { ++barChanges; });
        burst.start();
        line.HoldAt = 30;
        WhenHeld(line, this, [&] {
            QVERIFY(QTest::qWaitFor([&progress] { return progress && progress->value() == 29; },
                                    3 * TransferDialog::CountsIntervalMs));
            burstMs = burst.elapsed();
            QVERIFY2(progress->labelText().startsWith(QStringLiteral("29 of 30 commands")),
                     qPrintable(progress->labelText()));
        });
    });

    const std::optional<TransferEnd> end = RunToEnd(transfer, "Send All Outputs", Commands(30), 30);
    QVERIFY(end);
    QVERIFY2(end->Status.Ok, qPrintable(end->Status.Message));
    QVERIFY(burstMs >= 0);
    // 27 exchanges went by: one count at once, one for each interval the
    // burst lasted, and the newest.
    const qint64 allowed = 2 + burstMs / TransferDialog::CountsIntervalMs;
    QVERIFY2(barChanges <= allowed, qPrintable(QStringLiteral("%1 changes in %2 ms").arg(barChanges).arg(burstMs)));
    QVERIFY(barChanges >= 1);
}

void TestTransfer::endState_data()
{
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("jobFails");

    QTest::newRow("enabled, completes") << true << false;
    QTest::newRow("enabled, job fails") << true << true;
    QTest::newRow("disabled, completes") << false << false;
    QTest::newRow("disabled, job fails") << false << true;
}

void TestTransfer::endState()
{
    QFETCH(bool, enabledBefore);
    QFETCH(bool, jobFails);

    Line line;
    QMainWindow main;
    main.show();
    main.setEnabled(enabledBefore);
    TransferDialog transfer(*line.Worker, &main, nullptr);

    // What the continuation finds: everything already back as it was.
    bool enabledAtEnd = !enabledBefore;
    Qt::CursorShape cursorAtEnd = Qt::WaitCursor;
    int progressDialogsAtEnd = -1;
    std::optional<TransferEnd> end;
    QVERIFY(transfer.Start(
        "Send Output",
        [jobFails](CommandChannel &channel) {
            channel.SendCommand("SY,SD", ModeSend);
            return jobFails ? Result::Failure("Value out of range") : Result::Success();
        },
        1, -1,
        [&](const TransferEnd &e) {
            enabledAtEnd = main.isEnabled();
            cursorAtEnd = main.cursor().shape();
            progressDialogsAtEnd = int(main.findChildren<QProgressDialog *>().size());
            end = e;
        }));
    QTRY_VERIFY(end.has_value());
    QCOMPARE(end->Status.Ok, !jobFails);
    if (jobFails)
        QCOMPARE(end->Status.Message, QStringLiteral("Value out of range"));
    QCOMPARE(enabledAtEnd, enabledBefore);
    QCOMPARE(cursorAtEnd, Qt::ArrowCursor);
    // Gone, not only hidden: a dialog whose show delay outlived a short
    // job can never come up later over the message that reports its end.
    QCOMPARE(progressDialogsAtEnd, 0);
    QCOMPARE(line.Port->Commands, QByteArrayList{"<SY,SD/>"});
}

QVR_TEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
