#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "LineWorker.h"
#include "Result.h"

class QEventLoop;
class QProgressDialog;
class QWidget;
class TLogDlog;

// Runs one transfer on the line worker while the main window takes no
// input: a progress dialog, window-modal to the main window, shows the
// commands done out of the total and the time left, and its Cancel stops
// the transfer after the exchange under way. The log fills as the traffic
// happens. Whatever way the transfer ends, the main window gets back the
// enabled state it had (Send All enables it afterwards itself).
//
// The worker's log events go to `log` for as long as this object lives,
// also those of jobs run without it: connect them nowhere else, or every
// line shows twice.
class TransferDialog : public QObject
{
    Q_OBJECT

public:
    static constexpr int ShowDelayMs = 500; // a transfer this short shows no dialog

    TransferDialog(LineWorker &worker, QWidget *mainWindow, TLogDlog *log, QObject *parent = nullptr);
    ~TransferDialog() override;

    // Runs `job` and returns its result once it has ended, handling events
    // meanwhile. `totalCommands` and `estimatedMs` (e.g. from
    // Transfers::Plan) seed the progress until the first exchange; pass -1
    // for an estimate not known. Refused with a failure, nothing run, while
    // another transfer is running.
    Result Run(const QString &title, LineWorker::Job job, int totalCommands, qint64 estimatedMs = -1);

    // A close request or another transfer must wait while this is true.
    bool IsRunning() const { return m_running; }
    // As the dialog's Cancel button.
    void Cancel();

    // "123 of 345 commands, about 1 min 02 s left".
    static QString ProgressText(int done, int total, qint64 msLeft);

private:
    void OnProgress(int done, int total, qint64 msLeft);
    void OnFinished(const Result &result);

    LineWorker &m_worker;
    QPointer<QWidget> m_mainWindow;
    QPointer<QProgressDialog> m_progress;
    QEventLoop *m_loop = nullptr;
    bool m_running = false;
    bool m_finished = false;
    bool m_cancelled = false;
    Result m_result;
};
