#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTime>

#include "CommandChannel.h"
#include "LogSink.h"
#include "Result.h"

class Clock;
class LinePort;
class QThread;

// The one thread that talks to the mixer. It owns the line port and one
// command channel for the whole run, and runs jobs on them one at a time:
// opening a port, a single command, a whole transfer or read-back. The
// window stays responsive meanwhile and sees the traffic as signals in the
// order it happened. They are emitted on the line thread, so a receiver
// connected the usual way gets them queued on its own thread.
class LineWorker : public QObject
{
    Q_OBJECT

public:
    // From this many unanswered exchanges in a row a transfer is worth
    // telling the user about: a line that has gone dead, not one late reply.
    static constexpr int SilentRunNotice = 5;
    // A line quiet for longer than this may have another mixer on it by the
    // time it works again: a cable can be moved to another in that time.
    static constexpr qint64 QuietSpellMs = 15000;

    // A closed LineDevicePort on the real clock.
    explicit LineWorker(QObject *parent = nullptr);
    // Any line port; `clock` (not owned) may be null for the real clock.
    LineWorker(std::unique_ptr<LinePort> port, Clock *clock, QObject *parent = nullptr);
    // Cancels the job under way and waits for it to end.
    ~LineWorker() override;

    // Runs `job` on the line thread; `totalCommands` is what Progress counts
    // towards. False, and nothing runs, while another job is running.
    bool Start(LineJob job, int totalCommands = 0);
    // Runs `job` on the line thread and returns its result once it has
    // ended; emits LogEvent and Progress but not Finished. A failure, with
    // nothing run, while another job is running. Not from inside a job.
    Result RunSync(LineJob job, int totalCommands = 0);
    // Runs `job` on the line thread after the jobs queued before it, without
    // claiming the line as Start does (for short jobs such as opening a
    // port), and hands its result to `done` on the thread of `context`.
    // `context` must outlive the worker: the window that owns it does.
    void Queue(LineJob job, QObject *context, std::function<void(const Result &)> done);
    // As Queue, for work of which only the newest request counts (a live
    // edit of one unit of the configuration): a job queued with the same
    // `key` that has not begun yet is replaced by this one, and its `done`
    // never runs, so a burst of edits goes on the line once. True when it
    // took the place of such a job.
    bool QueueLatest(const QString &key, LineJob job, QObject *context, std::function<void(const Result &)> done);
    // Drops the jobs of QueueLatest that have not begun; how many.
    int DropQueuedLatest();
    // The job stops after the exchange under way. Safe from any thread.
    void RequestCancel();
    bool IsBusy() const { return m_busy.load(); }
    // The pacing of the line: a fast line's reads end with their reply
    // (CommandChannel::SetFastLine). Safe from any thread; the next read
    // goes by it.
    void SetFastLine(bool fast) { m_channel->SetFastLine(fast); }
    bool IsFastLine() const { return m_channel->IsFastLine(); }
    // For a job that learns its length as it goes. Safe from any thread.
    void SetTotal(int total) { m_total.store(total); }
    // Counts one step of the job under way towards Progress, as an exchange
    // on the worker's own channel counts, for a step that is not one (asking
    // another port on a line of the job's own). Line thread only.
    void CountStep() { OnExchange(); }

    // The line's clock now, real or virtual. Safe from any thread.
    qint64 NowMs() const;
    // On the line's clock: since when the line has worked without a quiet
    // spell longer than QuietSpellMs between two exchanges; NowMs() while
    // such a spell lasts. Safe from any thread.
    qint64 AwakeSinceMs() const;

signals:
    // One line of the communication log, in its colour. `at` is the time of
    // day a command went out (its first byte), or a reply was read.
    void LogEvent(LogColor color, const QByteArray &text, const QTime &at);
    // After every exchange: commands done, the total, the time left as
    // estimated from the pace so far, and how many of the job's exchanges in
    // a row, up to this one, got no answer (0 when this one was answered).
    void Progress(int done, int total, qint64 msLeft, int unansweredInRow);
    // The result of a job begun with Start.
    void Finished(const Result &result);

private:
    class Sink;

    struct Task
    {
        QString Key; // set for the jobs of QueueLatest
        std::function<void()> Run;
    };

    bool Claim();
    // True when the task took the place of a waiting one of the same key.
    bool Post(std::function<void()> task, const QString &key = QString());
    void Loop();
    Result Execute(const LineJob &job);
    Result Guarded(const LineJob &job);
    void OnExchange();

    std::unique_ptr<Clock> m_ownClock;
    Clock *m_clock;
    std::unique_ptr<LinePort> m_port;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<CommandChannel> m_channel;
    // The line thread runs no event loop: between jobs nothing touches the
    // port, so a line that has gone dead cannot keep it busy.
    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_total{0};
    // Touched only on the line thread.
    int m_done = 0;
    int m_unansweredInRow = 0;
    qint64 m_startMs = 0;
    // When the last exchange ended, and when the run of exchanges it ends
    // began; written on the line thread.
    std::atomic<qint64> m_lastExchangeMs{0};
    std::atomic<qint64> m_awakeSinceMs{0};
};
