#pragma once

#include <functional>
#include <memory>

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include "CommandChannel.h"
#include "LinePort.h"
#include "LineWorker.h"
#include "PortNames.h"
#include "Result.h"

// The program's side of the line as the window drives it: a line worker,
// with what it logged and a hook into every exchange. Made without a worker
// it has its own SerialCom on the real clock, COM1 pointed at a device by
// Open; SimulatedLine's worker puts it on the simulator in virtual time.
class ProgramLine
{
public:
    struct LogLine
    {
        LogColor Color;
        QByteArray Text;
    };

    ProgramLine()
        : ProgramLine(std::make_unique<LineWorker>())
    {
    }

    explicit ProgramLine(std::unique_ptr<LineWorker> worker)
        : m_worker(std::move(worker))
    {
        // Direct: the log and the exchange count are seen on the line
        // thread the moment they happen.
        QObject::connect(
            m_worker.get(), &LineWorker::LogEvent, m_worker.get(),
            [this](LogColor color, const QByteArray &text) {
                const QMutexLocker lock(&m_mutex);
                m_log.append({color, text});
            },
            Qt::DirectConnection);
        QObject::connect(
            m_worker.get(), &LineWorker::Progress, m_worker.get(),
            [this](int done, int, qint64) {
                if (m_onExchange)
                    m_onExchange(done);
            },
            Qt::DirectConnection);
    }

    LineWorker &Worker() { return *m_worker; }

    // Opens COM1 on `device` as the Port menu would.
    bool Open(const QString &device)
    {
        SetPortDevice(1, device);
        return Run([](CommandChannel &c) {
                   return c.Port().Open(1) ? Result::Success() : Result::Failure(QStringLiteral("not opened"));
               })
            .Ok;
    }

    Result Run(const LineJob &job, int total = 0) { return m_worker->RunSync(job, total); }

    // Called on the line thread after each exchange of a job, with the
    // number of exchanges done so far in it. Set before the job starts.
    void OnExchange(std::function<void(int)> onExchange) { m_onExchange = std::move(onExchange); }

    QByteArrayList ReceiveBuffer()
    {
        QByteArrayList replies;
        // Copying the buffer cannot fail.
        (void)Run([&replies](CommandChannel &c) {
            replies = c.ReceiveBuffer();
            return Result::Success();
        });
        return replies;
    }

    QList<LogLine> Log()
    {
        const QMutexLocker lock(&m_mutex);
        return m_log;
    }

private:
    std::function<void(int)> m_onExchange;
    QMutex m_mutex;
    QList<LogLine> m_log;
    // Last, so it is gone, its job ended, before what its signals reach.
    std::unique_ptr<LineWorker> m_worker;
};
