#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCursor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "LineWorker.h"
#include "Result.h"

class QProgressDialog;
class QWidget;
class TLogDlog;

// How a transfer ended, as the line thread saw it.
struct TransferEnd
{
    Result Status;
    // The user stopped it (Cancel, or the window going away). What the
    // mixer made of the commands is the job's own report to give.
    bool Cancelled = false;
};

// Runs one transfer on the line worker while the main window takes no
// input: the main window is disabled and shows the hourglass, and a
// progress dialog, window-modal to it and shown only once the transfer has
// run for ShowDelayMs, gives the commands done out of the total and the time
// left; its Cancel stops the transfer after the exchange under way. The log
// fills as the traffic happens.
//
// Start returns at once; the caller goes on in the continuation it passes,
// which runs once the transfer has ended, after the progress dialog has gone
// and the main window has its enabled state and cursor back. Nothing waits
// in an event loop of its own, so a quitting application never spins here.
//
// The worker's log events go to `log` for as long as this object lives,
// also those of jobs run without it: connect them nowhere else, or every
// line shows twice.
class TransferDialog : public QObject
{
    Q_OBJECT

public:
    static constexpr int ShowDelayMs = 500; // a transfer this short shows no dialog
    // The dialog takes the counts at most this often; the newest always shows.
    static constexpr int CountsIntervalMs = 500;

    using Done = std::function<void(const TransferEnd &)>;

    TransferDialog(LineWorker &worker, QWidget *mainWindow, TLogDlog *log, QObject *parent = nullptr);
    // Whether the line under it is a fast one, for the times it shows.
    bool IsFastLine() const { return m_worker.IsFastLine(); }
    ~TransferDialog() override;

    // Starts `job`. `totalCommands` and `estimatedMs` (e.g. from
    // Transfers::Plan) seed the progress until the first exchange; pass -1
    // for an estimate not known. False, with nothing run and `done` not
    // called, while another transfer is running or the line is taken.
    bool Start(const QString &title, LineJob job, int totalCommands, qint64 estimatedMs, Done done);

    // A close request or another transfer must wait while this is true.
    bool IsRunning() const { return m_running; }
    // As the dialog's Cancel button.
    void Cancel();
    // The progress dialog of the transfer under way, once it shows.
    QProgressDialog *ProgressDialog() const;

    // "123 of 345 commands, about 1 min 02 s left".
    static QString ProgressText(int done, int total, qint64 msLeft);
    // "45 s", "1 min 02 s", rounded up to the second.
    static QString DurationText(qint64 ms);
    // The line under it once the mixer has left LineWorker::SilentRunNotice
    // or more commands in a row unanswered, so that the user can stop a
    // transfer into a dead line; empty otherwise.
    static QString SilenceText(int unansweredInRow);

signals:
    // After the continuation of a transfer has run, with how it ended.
    void Ended(const TransferEnd &end);

private:
    void ShowProgress();
    void OnProgress(int done, int total, qint64 msLeft, int unansweredInRow);
    void ShowCounts();
    void OnFinished(const Result &result);

    LineWorker &m_worker;
    QPointer<QWidget> m_mainWindow;
    // Made when the transfer starts, shown by m_showTimer, deleted the moment
    // the transfer ends: a dialog that outlived its job could come up later
    // over the message that reports the end.
    QPointer<QProgressDialog> m_progress;
    QTimer m_showTimer;
    // The newest counts from the line, and when the dialog last took them.
    struct Counts
    {
        int Done = 0;
        int Total = 0;
        qint64 MsLeft = 0;
        int UnansweredInRow = 0;
    };
    std::optional<Counts> m_counts;
    QElapsedTimer m_countsShown;
    QTimer m_countsTimer;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_wasEnabled = true;
    QCursor m_cursor;
    bool m_hadCursor = false;
    // What the line thread saw of the job, read once it has ended.
    std::shared_ptr<TransferEnd> m_lineSaw;
    Done m_done;
};
