#include "LineWorker.h"

#include <algorithm>
#include <exception>

#include "Clock.h"
#include "CommandChannel.h"
#include "LinePort.h"
#include "SerialCom.h"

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
    void AppendText(const QByteArray &text) override { emit m_worker.LogEvent(m_color, text); }

private:
    LineWorker &m_worker;
    LogColor m_color = LogColor::Black;
};

LineWorker::LineWorker(QObject *parent)
    : LineWorker(std::make_unique<SerialCom>(), nullptr, parent)
{
}

LineWorker::LineWorker(std::unique_ptr<LinePort> port, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_ownClock(clock ? nullptr : std::make_unique<SteadyClock>())
    , m_clock(clock ? clock : m_ownClock.get())
    , m_port(std::move(port))
    , m_sink(std::make_unique<Sink>(*this))
    , m_channel(std::make_unique<CommandChannel>(*m_port, *m_clock, m_sink.get()))
    , m_context(new QObject)
{
    qRegisterMetaType<LogColor>("LogColor");
    qRegisterMetaType<Result>("Result");
    m_channel->SetExchangeObserver([this](const QByteArray &) { OnExchange(); });
    m_thread.setObjectName(QStringLiteral("line"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

LineWorker::~LineWorker()
{
    RequestCancel();
    // The port goes on the thread that used it: a serial port belongs to the
    // thread that opened it. This waits for a job still running.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_channel.reset();
            m_port.reset();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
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

bool LineWorker::Start(Job job, int totalCommands)
{
    if (!job || !Claim())
        return false;
    m_total.store(totalCommands);
    QMetaObject::invokeMethod(
        m_context,
        [this, job = std::move(job)] {
            const Result result = Execute(job);
            emit Finished(result);
        },
        Qt::QueuedConnection);
    return true;
}

Result LineWorker::RunSync(Job job, int totalCommands)
{
    if (!job)
        return Result::Failure(tr("Nothing to run."));
    if (QThread::currentThread() == &m_thread)
        return Result::Failure(tr("A job cannot wait for another job."));
    if (!Claim())
        return Result::Failure(tr("The line is busy."));
    m_total.store(totalCommands);
    Result result;
    QMetaObject::invokeMethod(
        m_context, [this, &job, &result] { result = Execute(job); }, Qt::BlockingQueuedConnection);
    return result;
}

void LineWorker::RequestCancel()
{
    m_channel->RequestCancel();
}

Result LineWorker::Execute(const Job &job)
{
    m_done = 0;
    m_startMs = m_clock->NowMs();
    Result result;
    // Nothing may escape into the thread's event loop: the program would end.
    try {
        result = job(*m_channel);
    } catch (const std::exception &error) {
        result = Result::Failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        result = Result::Failure(tr("The line job failed."));
    }
    m_busy.store(false);
    return result;
}

void LineWorker::OnExchange()
{
    ++m_done;
    const int total = m_total.load();
    const qint64 elapsed = m_clock->NowMs() - m_startMs;
    const qint64 msLeft = qint64(std::max(0, total - m_done)) * elapsed / m_done;
    emit Progress(m_done, total, msLeft);
}
