#include "LineWorker.h"

#include <exception>
#include <future>

#include <QMetaObject>
#include <QThread>

#include "Clock.h"
#include "CommandChannel.h"
#include "LineDevicePort.h"
#include "LinePort.h"

// The channel writes colour and text in two calls; the log lines travel as
// one event, so no other line can come between them.
class LineWorker::Sink final : public LogSink
{
public:
    explicit Sink(LineWorker &worker)
        : m_worker(worker)
    {
    }

    void SetTextColor(LogColor color) override { m_color = color; }
    void CommandGoesOut() override { m_commandAt = QTime::currentTime(); }
    void AppendText(const QByteArray &text) override
    {
        const bool command = m_color == LogColor::Black && m_commandAt.isValid();
        emit m_worker.LogEvent(m_color, text, command ? m_commandAt : QTime::currentTime());
        if (command)
            m_commandAt = QTime();
    }

private:
    LineWorker &m_worker;
    LogColor m_color = LogColor::Black;
    QTime m_commandAt;
};

LineWorker::LineWorker(QObject *parent)
    : LineWorker(std::make_unique<LineDevicePort>(), nullptr, parent)
{
}

LineWorker::LineWorker(std::unique_ptr<LinePort> port, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_ownClock(clock ? nullptr : std::make_unique<SteadyClock>())
    , m_clock(clock ? clock : m_ownClock.get())
    , m_port(std::move(port))
    , m_sink(std::make_unique<Sink>(*this))
    , m_channel(std::make_unique<CommandChannel>(*m_port, *m_clock, m_sink.get()))
{
    qRegisterMetaType<LogColor>("LogColor");
    qRegisterMetaType<Result>("Result");
    qRegisterMetaType<QTime>("QTime");
    m_channel->SetExchangeObserver([this](const QByteArray &) { OnExchange(); });
    m_thread.reset(QThread::create([this] { Loop(); }));
    m_thread->setObjectName(QStringLiteral("line"));
    m_thread->start();
}

LineWorker::~LineWorker()
{
    // Edits still waiting go with the window that made them.
    DropQueuedLatest();
    RequestCancel();
    // The port goes on the thread that used it: a serial port belongs to the
    // thread that opened it. The loop ends once this has run, after any job
    // still queued or running.
    Post([this] {
        m_channel.reset();
        m_port.reset();
    });
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread->wait();
}

bool LineWorker::Post(std::function<void()> task, const QString &key)
{
    bool replaced = false;
    {
        const std::lock_guard lock(m_mutex);
        const auto waiting = key.isEmpty() ? m_tasks.end()
                                           : std::find_if(m_tasks.begin(), m_tasks.end(),
                                                          [&key](const Task &t) { return t.Key == key; });
        replaced = waiting != m_tasks.end();
        if (replaced)
            waiting->Run = std::move(task);
        else
            m_tasks.push_back({key, std::move(task)});
    }
    m_wake.notify_one();
    return replaced;
}

void LineWorker::Loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front().Run);
            m_tasks.pop_front();
        }
        task();
    }
}

bool LineWorker::Claim()
{
    bool idle = false;
    if (!m_busy.compare_exchange_strong(idle, true))
        return false;
    // Cleared here, not on the line thread, so a cancel that comes before
    // the job has begun still counts.
    m_channel->ResetCancel();
    return true;
}

bool LineWorker::Start(LineJob job, int totalCommands)
{
    if (!job || !Claim())
        return false;
    m_total.store(totalCommands);
    Post([this, job = std::move(job)] {
        const Result result = Execute(job);
        emit Finished(result);
    });
    return true;
}

Result LineWorker::RunSync(LineJob job, int totalCommands)
{
    if (!job)
        return Result::Failure(tr("Nothing to run."));
    if (QThread::currentThread() == m_thread.get())
        return Result::Failure(tr("A job cannot wait for another job."));
    if (!Claim())
        return Result::Failure(tr("The line is busy."));
    m_total.store(totalCommands);
    std::promise<Result> done;
    std::future<Result> result = done.get_future();
    Post([this, &job, &done] { done.set_value(Execute(job)); });
    return result.get();
}

void LineWorker::Queue(LineJob job, QObject *context, std::function<void(const Result &)> done)
{
    if (!job)
        return;
    Post([this, job = std::move(job), context, done = std::move(done)] {
        const Result result = Guarded(job);
        if (done)
            QMetaObject::invokeMethod(
                context, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}

bool LineWorker::QueueLatest(const QString &key, LineJob job, QObject *context,
                             std::function<void(const Result &)> done)
{
    if (!job || key.isEmpty())
        return false;
    return Post(
        [this, job = std::move(job), context, done = std::move(done)] {
            // A cancel meant for a transfer before it must not swallow
            // an edit made since.
            m_channel->ResetCancel();
            const Result result = Guarded(job);
            if (done)
                QMetaObject::invokeMethod(
                    context, [done, result] { done(result); }, Qt::QueuedConnection);
        },
        key);
}

int LineWorker::DropQueuedLatest()
{
    const std::lock_guard lock(m_mutex);
    const auto before = m_tasks.size();
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [](const Task &t) { return !t.Key.isEmpty(); }),
                  m_tasks.end());
    return int(before - m_tasks.size());
}

void LineWorker::RequestCancel()
{
    m_channel->RequestCancel();
}

Result LineWorker::Execute(const LineJob &job)
{
    m_done = 0;
    m_unansweredInRow = 0;
    m_startMs = m_clock->NowMs();
    const Result result = Guarded(job);
    m_busy.store(false);
    return result;
}

Result LineWorker::Guarded(const LineJob &job)
{
    // A line found lost by an earlier job is tried again: a port that is
    // still gone says so at the first command.
    m_channel->ResetLoss();
    // Nothing may escape into the thread: the program would end.
    try {
        return job(*m_channel);
    } catch (const std::exception &error) {
        return Result::Failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return Result::Failure(tr("The line job failed."));
    }
}

qint64 LineWorker::NowMs() const
{
    return m_clock->NowMs();
}

qint64 LineWorker::AwakeSinceMs() const
{
    const qint64 now = m_clock->NowMs();
    return now - m_lastExchangeMs.load() > QuietSpellMs ? now : m_awakeSinceMs.load();
}

void LineWorker::OnExchange()
{
    // The gap is measured from the end of one exchange to the end of the
    // next, a little more than the quiet between them: in doubt, a spell.
    const qint64 now = m_clock->NowMs();
    if (now - m_lastExchangeMs.load() > QuietSpellMs)
        m_awakeSinceMs.store(now);
    m_lastExchangeMs.store(now);
    ++m_done;
    if (ClassifyReply(m_channel->LastReply()) == ReplyKind::Unanswered)
        ++m_unansweredInRow;
    else
        m_unansweredInRow = 0;
    const int total = m_total.load();
    emit Progress(m_done, total, CommandChannel::EstimateMsLeft(m_done, total, m_clock->NowMs() - m_startMs),
                  m_unansweredInRow);
}
