#include "TransferDialog.h"

#include <limits>

#include <QProgressDialog>
#include <QWidget>

#include "CommandChannel.h"
#include "TLogDlog.h"

TransferDialog::TransferDialog(LineWorker &worker, QWidget *mainWindow, TLogDlog *log, QObject *parent)
    : QObject(parent)
    , m_worker(worker)
    , m_mainWindow(mainWindow)
{
    if (log)
        connect(&m_worker, &LineWorker::LogEvent, log, &TLogDlog::LogText);
    connect(&m_worker, &LineWorker::Progress, this, &TransferDialog::OnProgress);
    connect(&m_worker, &LineWorker::Finished, this, &TransferDialog::OnFinished);
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(ShowDelayMs);
    connect(&m_showTimer, &QTimer::timeout, this, &TransferDialog::ShowProgress);
    m_countsTimer.setSingleShot(true);
    connect(&m_countsTimer, &QTimer::timeout, this, &TransferDialog::ShowCounts);
}

TransferDialog::~TransferDialog()
{
    delete m_progress;
}

QString TransferDialog::ProgressText(int done, int total, qint64 msLeft)
{
    if (total <= 0)
        return done == 1 ? tr("1 command") : tr("%1 commands").arg(done);
    const QString count = total == 1 ? tr("%1 of 1 command").arg(done) : tr("%1 of %2 commands").arg(done).arg(total);
    if (msLeft <= 0 || done >= total)
        return count;
    return tr("%1, about %2 left").arg(count, DurationText(msLeft));
}

QString TransferDialog::DurationText(qint64 ms)
{
    const qint64 seconds = (qMax<qint64>(ms, 0) + 999) / 1000;
    return seconds < 60 ? tr("%1 s").arg(seconds)
                        : tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TransferDialog::SilenceText(int unansweredInRow)
{
    if (unansweredInRow < LineWorker::SilentRunNotice)
        return QString();
    return tr("No answer from the QVR-1 to the last %1 commands.").arg(unansweredInRow);
}

bool TransferDialog::Start(const QString &title, LineJob job, int totalCommands, qint64 estimatedMs, Done done)
{
    if (m_running || !job)
        return false;

    // Whether the user stopped it, as the line thread saw it at the end.
    auto saw = std::make_shared<TransferEnd>();
    LineJob watched = [job = std::move(job), saw](CommandChannel &channel) {
        const Result result = job(channel);
        saw->Cancelled = channel.IsCancelled();
        return result;
    };
    if (!m_worker.Start(std::move(watched), totalCommands))
        return false;

    m_running = true;
    m_cancelled = false;
    m_counts.reset();
    m_countsShown.invalidate();
    m_lineSaw = saw;
    m_done = std::move(done);

    auto *progress = new QProgressDialog(m_mainWindow);
    m_progress = progress;
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // It shows when the timer below says so, never by its own estimate.
    progress->setMinimumDuration(std::numeric_limits<int>::max());
    progress->setRange(0, qMax(totalCommands, 0));
    progress->setValue(0);
    // As wide from the start as its widest text, so that it does not grow
    // under the user's eyes as the counts and the silence line come.
    progress->setLabelText(ProgressText(qMax(totalCommands - 1, 0), totalCommands, qMax<qint64>(estimatedMs, 1000))
                           + QLatin1Char('\n') + SilenceText(qMax(totalCommands, 5)));
    progress->setMinimumWidth(progress->sizeHint().width());
    progress->setLabelText(ProgressText(0, totalCommands, estimatedMs));
    progress->hide();
    connect(progress, &QProgressDialog::canceled, this, &TransferDialog::Cancel);

    if (m_mainWindow) {
        m_wasEnabled = m_mainWindow->isEnabled();
        m_hadCursor = m_mainWindow->testAttribute(Qt::WA_SetCursor);
        m_cursor = m_mainWindow->cursor();
        m_mainWindow->setCursor(Qt::WaitCursor);
        m_mainWindow->setEnabled(false);
        // A disabled window disables its child windows too; the dialog
        // must stay usable, or there would be no way to stop.
        progress->setEnabled(true);
    }
    m_showTimer.start();
    return true;
}

QProgressDialog *TransferDialog::ProgressDialog() const
{
    return m_progress && m_progress->isVisible() ? m_progress.data() : nullptr;
}

void TransferDialog::ShowProgress()
{
    if (!m_running || m_cancelled || !m_progress)
        return;
    ShowCounts();
    m_progress->show();
}

void TransferDialog::Cancel()
{
    if (!m_running || m_cancelled)
        return;
    m_cancelled = true;
    m_showTimer.stop();
    m_countsTimer.stop();
    if (m_progress)
        m_progress->hide();
    m_worker.RequestCancel();
}

// Every exchange would relabel the dialog, measure its label again and
// repaint its bar there and then (a modal QProgressDialog paints the bar as
// the value is set): a few times a second tells the user as much at a part
// of the cost. A count after a quiet spell shows at once, the newest always
// shows, and a hidden dialog takes the counts only when it comes up.
void TransferDialog::OnProgress(int done, int total, qint64 msLeft, int unansweredInRow)
{
    // Once cancelled the dialog has closed; a late count must not bring it back.
    if (!m_running || m_cancelled || !m_progress)
        return;
    m_counts = Counts{done, total, msLeft, unansweredInRow};
    if (!m_progress->isVisible() || m_countsTimer.isActive())
        return;
    const qint64 since = m_countsShown.isValid() ? m_countsShown.elapsed() : CountsIntervalMs;
    if (since >= CountsIntervalMs)
        ShowCounts();
    else
        m_countsTimer.start(int(CountsIntervalMs - since));
}

void TransferDialog::ShowCounts()
{
    m_countsTimer.stop();
    if (!m_counts || !m_running || m_cancelled || !m_progress)
        return;
    const Counts counts = *m_counts;
    m_counts.reset();
    m_countsShown.start();
    if (m_progress->maximum() != qMax(counts.Total, 0))
        m_progress->setMaximum(qMax(counts.Total, 0));
    QString text = ProgressText(counts.Done, counts.Total, counts.MsLeft);
    if (const QString silence = SilenceText(counts.UnansweredInRow); !silence.isEmpty())
        text += QLatin1Char('\n') + silence;
    m_progress->setLabelText(text);
    m_progress->setValue(counts.Total > 0 ? qMin(counts.Done, counts.Total) : 0);
}

void TransferDialog::OnFinished(const Result &result)
{
    if (!m_running)
        return;
    // Everything the transfer changed comes back before the caller goes on,
    // so whatever it shows next is not covered by the progress dialog.
    m_showTimer.stop();
    m_countsTimer.stop();
    m_counts.reset();
    delete m_progress;
    if (m_mainWindow) {
        m_mainWindow->setEnabled(m_wasEnabled);
        if (m_hadCursor)
            m_mainWindow->setCursor(m_cursor);
        else
            m_mainWindow->unsetCursor();
    }
    m_running = false;
    TransferEnd end = *m_lineSaw;
    end.Status = result;
    end.Cancelled = m_cancelled || end.Cancelled;
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(end);
    emit Ended(end);
}
