/*
 * Runs the window's transfers one at a time through the progress dialog and turns the end of each
 * into status bar text, a box and an offer to send again. Send, SendAgain and SendKey all come
 * down to RunReported, which can plan the commands first and keeps a report; RunReported and Run
 * both go through Start, which starts the dialog. The job runs on the line thread and fills shared
 * reports that the callbacks read after the end. At the end of a configuration send the outcome is
 * shown first, then the mixer state and its view are updated, then the caller's `then` runs, and
 * LineHeard goes out last.
 */
#include "TransferController.h"

#include <memory>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "CommandChannel.h"
#include "ConfigPages.h"
#include "DeviceConfig.h"
#include "InstallerKey.h"
#include "LiveMode.h"
#include "MixerState.h"
#include "MixerStateView.h"
#include "Outcome.h"
#include "StatusLabel.h"
#include "TransferDialog.h"
#include "TransferReport.h"
#include "WindowMessages.h"

namespace {

// Every exchange a job had on the window's line, counted as transfers
// count theirs, and whether the line went meanwhile.
TransferReport LineReport(const CommandChannel &channel, qint64 from)
{
    TransferReport line;
    // The unit must be there before first() is called below, which needs a list that is not empty.
    line.Units << UnitReport();
    CountExchanges(channel, from, channel.ExchangeCount(), line.Units.first());
    // A loss from before this job is not put on it: with `from` at 12, a loss at 11 gives false
    // and one at 12 gives true.
    line.Lost = channel.IsLost() && channel.LostAt() >= from;
    line.LostLine = channel.LostLine();
    line.LostSaid = line.Lost ? channel.LostSaid() : QString();
    return line;
}

} // namespace

TransferController::TransferController(TransferDialog &dialog, LiveMode &live, WindowMessages &messages,
                                       QStatusBar &bar, QWidget *window)
    : QObject(window)
    , m_dialog(dialog)
    , m_live(live)
    , m_messages(messages)
    , m_window(window)
    , m_outcomeLabel(new StatusLabel(QStringLiteral("TransferOutcomeLabel"), window))
{
    // What became of the last transfer matters most: the other parts give
    // way to it first.
    m_outcomeLabel->SetLeast(40);
    bar.addWidget(m_outcomeLabel, 1);
}

qint64 TransferController::QueryMs(int commands, bool fastLine)
{
    // Every query is budgeted as if it were this one frame, so the result grows evenly: at a
    // budget of 50 ms, 10 queries give 500.
    return commands * CommandChannel::ExchangeBudgetMs(CommandChannel::Frame("Z3.MU,LQ"), fastLine);
}

bool TransferController::IsRunning() const
{
    return m_dialog.IsRunning();
}

void TransferController::Start(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs,
                               Then then)
{
    // A refused start is silent and `then` is not called, so a caller must not count on it for
    // cleaning up.
    if (m_dialog.IsRunning())
        return;
    // Live edits still settling go first; the line worker runs the transfer
    // after them, and nothing settles into the middle of it (the window
    // takes no edits while it runs).
    m_live.Flush();
    // What the status bar said belongs to the transfer before.
    SetOutcomeText(QString());
    // Shared because the job on the line thread and the callback after the end both use it, long
    // after this method has returned.
    auto line = std::make_shared<TransferReport>();
    const LineJob counted = [job, line](CommandChannel &channel) {
        // Read inside the job, not in Start, so that the live edits flushed ahead of it are not
        // counted as its own.
        const qint64 from = channel.ExchangeCount();
        const Result result = job(channel);
        *line = LineReport(channel, from);
        return result;
    };
    const auto heard = [this, line, then = std::move(then)](const TransferEnd &end) {
        // A device server's words on why the line went belong in whatever
        // box this transfer shows.
        m_messages.SetLineWords(line->LostSaid);
        if (then)
            then(end);
        // Cleared once `then` is done, so that a later, unrelated error box does not carry these
        // words. LineHeard follows, so its listeners find what `then` has changed.
        m_messages.SetLineWords(QString());
        emit LineHeard(*line);
    };
    if (!m_dialog.Start(title, counted, totalCommands, estimatedMs, heard) && !m_dialog.IsRunning())
        m_messages.ShowError(QStringLiteral("The line is busy."));
}

void TransferController::Run(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs, Then then)
{
    // `then` runs after success, failure and Cancel alike, so it has to look at end.Status itself.
    Start(title, job, totalCommands, estimatedMs, [this, then = std::move(then)](const TransferEnd &end) {
        if (!end.Status.Ok && !end.Cancelled)
            m_messages.ShowError(end.Status.Message);
        if (then)
            then(end);
    });
}

void TransferController::RunReported(const QString &title, const ReportedJob &job, bool planned, ReportThen then,
                                     std::shared_ptr<const DeviceConfig> sent)
{
    // Start checks this too, but only after the planning below, which could already have shown an
    // error box over the running transfer.
    if (m_dialog.IsRunning())
        return;
    int commands = 1;
    qint64 estimatedMs = -1;
    if (planned) {
        // A planned job runs twice, here with a null report and later on the line, so it must
        // accept null and change nothing except through its channel and report.
        const Transfers::TransferPlan plan =
            Transfers::Plan([&job](CommandChannel &channel) { return job(channel, nullptr); }, m_dialog.IsFastLine());
        // Ends before Start: `then` is not called, and the status bar keeps the outcome of the
        // transfer before.
        if (!plan.Check.Ok) {
            m_messages.ShowError(plan.Check.Message);
            return;
        }
        commands = plan.Commands;
        estimatedMs = plan.BudgetMs;
    }
    // Filled on the line thread, read once the transfer has ended.
    auto report = std::make_shared<TransferReport>();
    Start(
        title, [job, report](CommandChannel &channel) { return job(channel, report.get()); }, commands, estimatedMs,
        [this, title, report, sent, then = std::move(then)](const TransferEnd &end) {
            // A refusal box blocks here, so `then`, and with it the update of the mixer state,
            // waits until the user has closed it.
            ShowOutcome(title, Outcome::Judge(*report, end.Status, sent.get()), report->Sent() > 0);
            if (then)
                then(end, *report);
        });
}

void TransferController::SendConfig(const QString &title, const DeviceConfig &config, MixerState &mixer,
                                    MixerStateView &view, const ConfigTransfer &transfer, Then then)
{
    // One copy serves the plan, the send, the judgement and SendEnded, so an edit made meanwhile
    // cannot slip into what the mixer is recorded as holding. `mixer` and `view` are held by
    // reference and must outlive the transfer.
    auto sent = std::make_shared<const DeviceConfig>(config);
    RunReported(
        title,
        [sent, transfer](CommandChannel &channel, TransferReport *report) { return transfer(channel, *sent, report); },
        true,
        [&mixer, &view, sent, then = std::move(then)](const TransferEnd &end, const TransferReport &report) {
            mixer.SendEnded(report, *sent);
            view.Show();
            if (then)
                then(end);
        },
        sent);
}

void TransferController::Send(Transfers::Kind kind, const DeviceConfig &config, MixerState &mixer, MixerStateView &view,
                              int position, Then then)
{
    const auto job = [kind, position](CommandChannel &channel, const DeviceConfig &sent, TransferReport *report) {
        return Transfers::Send(kind, channel, sent, position, report);
    };
    if (!Transfers::Info(kind).ForgetsMixer) {
        SendConfig(Transfers::Title(kind), config, mixer, view, job, std::move(then));
        return;
    }
    // Set Defaults and Reset: nothing of the configuration goes, and once
    // anything went out what the mixer holds is not known.
    auto sent = std::make_shared<const DeviceConfig>(config);
    // No configuration is passed as the last argument, so the outcome is judged without one.
    RunReported(
        Transfers::Title(kind),
        [sent, job](CommandChannel &channel, TransferReport *report) { return job(channel, *sent, report); }, true,
        [&view, then = std::move(then)](const TransferEnd &end, const TransferReport &report) {
            if (report.Sent() > 0)
                view.Forget();
            if (then)
                then(end);
        });
}

void TransferController::SendAgain(const QList<SettingRef> &settings, const DeviceConfig &config, MixerState &mixer,
                                   MixerStateView &view)
{
    // The list is captured by value: it may be m_sendAgain itself, which AskSendAgain hands out by
    // reference and ShowOutcome overwrites when this send ends.
    SendConfig(Transfers::Title(Transfers::Kind::SendAgain), config, mixer, view,
               [settings](CommandChannel &channel, const DeviceConfig &sent, TransferReport *report) {
                   return Transfers::SendSettings(channel, sent, settings, report);
               });
}

void TransferController::SendKey(ConfigPages &pages)
{
    if (IsRunning())
        return;
    // The order old, new, repeat is relied on by the indexes 0 to 2 below.
    QLineEdit *const edits[] = {pages.OldKeyEdit(), pages.NewKeyEdit(), pages.NewKeyRepeatEdit()};
    for (QLineEdit *edit : edits)
        ConfigPages::SetKeyRejected(edit, false);
    // Copied out as strings here, so the job on the line thread does not touch the widgets.
    const QString oldKey = edits[0]->text();
    const QString newKey = edits[1]->text();
    const QString repeatKey = edits[2]->text();

    const InstallerKey::KeyCheck check = InstallerKey::CheckKeys(oldKey, newKey, repeatKey);
    ConfigPages::SetKeyRejected(edits[0], check.OldKeyRed);
    ConfigPages::SetKeyRejected(edits[1], check.NewKeyRed);
    ConfigPages::SetKeyRejected(edits[2], check.RepeatKeyRed);
    for (const QString &message : check.Messages)
        m_messages.ShowError(message);
    // By now the fields are marked and each message has been shown, so nothing more is said.
    if (!check.Passed())
        return;
    // Not planned: the keys go to the line and nowhere else.
    RunReported(
        Transfers::Title(Transfers::Kind::SendKey),
        [oldKey, newKey, repeatKey](CommandChannel &channel, TransferReport *report) {
            return Transfers::SendKey(channel, oldKey, newKey, repeatKey, report);
        },
        false);
}

QString TransferController::OutcomeText() const
{
    return m_outcomeLabel->text();
}

void TransferController::SetOutcomeText(const QString &text, const QString &shortText)
{
    m_outcomeLabel->SetTexts(text, shortText);
}

void TransferController::AskSendAgain()
{
    if (!m_sendAgain.isEmpty() && !IsRunning())
        emit SendAgainAsked(m_sendAgain);
}

void TransferController::ShowOutcome(const QString &title, const Outcome::TransferOutcome &outcome, bool anythingSent)
{
    SetOutcomeText(outcome.Words, outcome.ShortWords);
    // Replaced only here, so a transfer made through Start or Run alone leaves an earlier offer
    // standing.
    m_sendAgain = outcome.SendAgain;
    // Sent before any box opens, and with false as well, so an offer that no longer holds is
    // withdrawn.
    emit SendAgainChanged(!m_sendAgain.isEmpty());
    switch (outcome.Kind) {
    case Outcome::Verdict::Taken:
        // A send that went through stays as quiet as it always was.
        break;
    case Outcome::Verdict::Cancelled:
        // A mixer left half-written matters; one that got nothing does not.
        if (anythingSent)
            QMessageBox::information(m_window, title, outcome.Status.Message);
        break;
    case Outcome::Verdict::Refused: {
        QMessageBox box(QMessageBox::Warning, title, outcome.Status.Message, QMessageBox::Ok, m_window);
        // Stays null when there is nothing to send again, and the box then has only its Ok button.
        QPushButton *again = outcome.SendAgain.isEmpty()
                                 ? nullptr
                                 : box.addButton(Transfers::Title(Transfers::Kind::SendAgain), QMessageBox::AcceptRole);
        // Enter closes the box without sending; writing to the mixer again takes a deliberate
        // click.
        box.setDefaultButton(QMessageBox::Ok);
        // The click is acted on through a zero timer because this still runs inside the transfer's
        // end callback. The timer gets its own copy of the settings, as `outcome` is gone by then.
        box.exec();
        // Once this transfer has ended for good.
        if (again && box.clickedButton() == again)
            QTimer::singleShot(0, this, [this, settings = outcome.SendAgain] { emit SendAgainAsked(settings); });
        break;
    }
    case Outcome::Verdict::Unanswered:
    case Outcome::Verdict::Failed:
    case Outcome::Verdict::Lost:
        // RunReported uses Start and not Run so that this is the one error box; Run would show the
        // plain status message as well.
        m_messages.ShowError(outcome.Status.Message);
        break;
    }
}
