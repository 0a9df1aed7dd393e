#include "TransferDialog.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QWidget>

#include "LogDialog.h"

TransferDialog::TransferDialog(LineWorker &worker, QWidget *mainWindow, TLogDlog *log, QObject *parent)
    : QObject(parent)
    , m_worker(worker)
    , m_mainWindow(mainWindow)
{
    if (log)
        connect(&m_worker, &LineWorker::LogEvent, log, &TLogDlog::LogText);
    connect(&m_worker, &LineWorker::Progress, this, &TransferDialog::OnProgress);
    connect(&m_worker, &LineWorker::Finished, this, &TransferDialog::OnFinished);
}

TransferDialog::~TransferDialog() = default;

QString TransferDialog::ProgressText(int done, int total, qint64 msLeft)
{
    if (total <= 0)
        return tr("%1 commands").arg(done);
    const QString count = tr("%1 of %2 commands").arg(done).arg(total);
    if (msLeft <= 0 || done >= total)
        return count;
    const qint64 seconds = (msLeft + 999) / 1000;
    const QString left = seconds < 60
                             ? tr("%1 s").arg(seconds)
                             : tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return tr("%1, about %2 left").arg(count, left);
}

Result TransferDialog::Run(const QString &title, LineWorker::Job job, int totalCommands, qint64 estimatedMs)
{
    if (m_running)
        return Result::Failure(tr("Another transfer is still running."));
    if (!job)
        return Result::Failure(tr("Nothing to send."));

    m_running = true;
    m_finished = false;
    m_cancelled = false;
    m_result = Result::Success();

    const bool wasEnabled = m_mainWindow && m_mainWindow->isEnabled();

    auto *progress = new QProgressDialog(m_mainWindow);
    m_progress = progress;
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setRange(0, qMax(totalCommands, 0));
    progress->setValue(0);
    progress->setLabelText(ProgressText(0, totalCommands, estimatedMs));
    progress->setMinimumDuration(ShowDelayMs);
    connect(progress, &QProgressDialog::canceled, this, &TransferDialog::Cancel);

    // Everything that was changed comes back on every way out of here.
    const auto restore = qScopeGuard([this, wasEnabled, progress] {
        if (m_mainWindow)
            m_mainWindow->setEnabled(wasEnabled);
        progress->hide();
        progress->deleteLater();
        m_running = false;
    });

    if (m_mainWindow) {
        m_mainWindow->setEnabled(false);
        // A disabled window disables its child windows too; the dialog
        // must stay usable, or there would be no way to stop.
        progress->setEnabled(true);
    }

    if (!m_worker.Start(std::move(job), totalCommands))
        return Result::Failure(tr("The line is busy."));

    QEventLoop loop;
    m_loop = &loop;
    while (!m_finished) {
        loop.exec();
        // Only Finished ends the loop on purpose; an application quit ends
        // every loop, and the transfer is then stopped and waited for.
        if (!m_finished)
            m_worker.RequestCancel();
    }
    m_loop = nullptr;
    return m_result;
}

void TransferDialog::Cancel()
{
    if (!m_running || m_finished)
        return;
    m_cancelled = true;
    m_worker.RequestCancel();
}

void TransferDialog::OnProgress(int done, int total, qint64 msLeft)
{
    // Once cancelled the dialog has closed; a late count must not bring it back.
    if (!m_running || m_cancelled || !m_progress)
        return;
    if (m_progress->maximum() != qMax(total, 0))
        m_progress->setMaximum(qMax(total, 0));
    m_progress->setLabelText(ProgressText(done, total, msLeft));
    m_progress->setValue(total > 0 ? qMin(done, total) : 0);
}

void TransferDialog::OnFinished(const Result &result)
{
    if (!m_running)
        return;
    m_result = result;
    m_finished = true;
    if (m_loop)
        m_loop->quit();
}
