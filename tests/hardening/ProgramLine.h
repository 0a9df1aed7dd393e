#pragma once

#include <functional>

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include "CommandChannel.h"
#include "LinePort.h"
#include "LineWorker.h"
#include "PortNames.h"
#include "Result.h"

// The program's side of the line as the window drives it: the line worker
// with its own SerialCom on the real clock, COM1 pointed at a device.
class ProgramLine
{
public:
    struct LogLine
    {
        LogColor Color;
        QByteArray Text;
    };

    ProgramLine()
    {
        // Direct: the log and the exchange count are seen on the line
        // thread the moment they happen.
        QObject::connect(&Worker, &LineWorker::LogEvent, &Worker, [this](LogColor color, const QByteArray &text) {
            const QMutexLocker lock(&m_mutex);
            m_log.append({color, text});
        }, Qt::DirectConnection);
        QObject::connect(&Worker, &LineWorker::Progress, &Worker, [this](int done, int, qint64) {
            if (m_onExchange)
                m_onExchange(done);
        }, Qt::DirectConnection);
    }

    // Opens COM1 on `device` as the Port menu would.
    bool Open(const QString &device)
    {
        SetPortDevice(1, device);
        return Run([](CommandChannel &c) {
            return c.Port().Open(1) ? Result::Success() : Result::Failure(QStringLiteral("not opened"));
        }).Ok;
    }

    Result Run(const LineJob &job, int total = 0) { return Worker.RunSync(job, total); }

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

public:
    // Last, so it is gone, its job ended, before what its signals reach.
    LineWorker Worker;
};
