/*
 * Sends the mixer the settings it is not known to hold, and checks beforehand that the same mixer
 * is still on the line. SendChanges may start over: it hands itself to CheckSameMixer or to a
 * whole read as the step to run afterwards, and each new pass takes fresh copies of what is known
 * and of the configuration. Both checks put their questions in a job for the line, share the
 * answer with the job's end through a shared pointer, and leave it to TakeCheck to pass the
 * verdict on to the mixer memory.
 */
#include "SendChangesController.h"

#include <memory>

#include <QMessageBox>

#include "CommandChannel.h"
#include "ConfigPart.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MixerMemory.h"
#include "MixerReads.h"
#include "MixerState.h"
#include "MixerStateView.h"
#include "SendChangesQuestion.h"
#include "TransferController.h"
#include "TransferDialog.h"
#include "Transfers.h"

// The struct is copied but holds references, so the objects they name must outlive this one.
SendChangesController::SendChangesController(const Window &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

void SendChangesController::SendChanges(QWidget *parent, bool verify)
{
    if (m_window.Transfers.IsRunning())
        return;
    const MixerState known = m_window.Mixer;
    const DeviceConfig config = m_window.Config;
    // After a quiet spell the mixer may be another: asked about the parts
    // that would go, or about every name when nothing would.
    if (m_window.View.Memory().CheckDue()) {
        QList<ConfigPart> going;
        for (const ConfigPart &part : MixerState::Parts()) {
            if (!known.ChangedSettings(config, part).isEmpty())
                going << part;
        }
        // The second pass comes after another mixer's answer too; by then TakeCheck has updated
        // the memory, and the new pass works from what is left.
        CheckSameMixer(going, [this, parent, verify] { SendChanges(parent, verify); });
        return;
    }
    // The plan runs the same Transfers::SendChanges that does the sending, so both choose their
    // commands by one rule. A plan whose check fails skips both tests below and goes on to
    // SendConfig.
    const Transfers::TransferPlan plan = Transfers::Plan(
        [&config, &known](CommandChannel &channel) { return Transfers::SendChanges(channel, config, known); },
        m_window.Worker.IsFastLine());
    if (plan.Check.Ok && plan.Commands == 0) {
        m_window.Transfers.SetOutcomeText(QStringLiteral("The QVR-1 already holds these settings."));
        return;
    }
    // Parts that would go whole make it a Send All, which asks first.
    if (const int whole = MixerMemory::WholeUnknownParts(known, config); plan.Check.Ok && whole > 0) {
        switch (SendChangesQuestion::Ask(parent, {whole, plan.Commands, plan.BudgetMs})) {
        case SendChangesQuestion::Answer::ReadFirst:
            // Into what the mixer holds, not the pages: then only what differs goes.
            m_window.Reads.ReadWholeMixer(Transfers::Title(Transfers::Kind::ReadQvr1), true,
                                          [this, parent, verify](const DeviceConfig &, const QList<SettingRef> &) {
                                              SendChanges(parent, verify);
                                          });
            return;
        case SendChangesQuestion::Answer::Cancel:
            return;
        case SendChangesQuestion::Answer::Send:
            break;
        }
    }
    // Verify reads back what goes out, no more.
    ReadBack::ReadScope going;
    // Listed from `known`, as it stood before the send. If settings 3 and 7 of one part differ,
    // two entries are read back.
    for (const ConfigPart &part : MixerState::Parts()) {
        for (const int setting : known.ChangedSettings(config, part))
            going.Settings << SettingRef{part, setting};
    }
    m_window.Transfers.SendConfig(
        Transfers::Title(Transfers::Kind::SendChanges), m_window.Config, m_window.Mixer, m_window.View,
        [known](CommandChannel &channel, const DeviceConfig &sent, TransferReport *report) {
            return Transfers::SendChanges(channel, sent, known, report);
        },
        [this, verify, config, going](const TransferEnd &end) {
            // The read-back gets the copy made at the start, so later edits on the pages do not
            // count as differences. A failed or cancelled send is not verified.
            if (verify && end.Status.Ok && !end.Cancelled)
                m_window.Reads.VerifyAfterSend(config, going);
        });
}

void SendChangesController::CheckSameMixer(const QList<ConfigPart> &parts, std::function<void()> then)
{
    if (m_window.Transfers.IsRunning())
        return;
    const MixerState known = m_window.Mixer;
    const ReadBack::ReadScope questions = SameMixer::Questions(known, parts);
    const int commands = SameMixer::QuestionCount(known, questions);
    // Held by both the job and its end, so the answer lasts until the later of them is done with
    // it.
    auto answer = std::make_shared<SameMixer::Answer>();
    m_window.Transfers.Run(
        Transfers::Title(Transfers::Kind::SendChanges),
        [known, questions, answer](CommandChannel &channel) {
            *answer = SameMixer::Ask(channel, known, questions);
            // Only a check that stopped without a cancel fails the transfer. Another mixer's
            // answer ends it as a success, and the verdict says the rest.
            return answer->Told == SameMixer::Verdict::Stopped && !answer->Cancelled ? answer->Status
                                                                                     : Result::Success();
        },
        commands, TransferController::QueryMs(commands, m_window.Worker.IsFastLine()),
        [this, answer, then = std::move(then)](const TransferEnd &end) {
            // A cancelled check returns success from the job, so the verdict is tested as well as
            // the status.
            if (!end.Status.Ok || end.Cancelled || answer->Told == SameMixer::Verdict::Stopped)
                return;
            // The result is ignored: `then` runs for another mixer too, but only after the memory
            // has been told, since SendChanges reads what is known again.
            TakeCheck(*answer);
            then();
        });
}

void SendChangesController::QueueSameMixerCheck(const ConfigPart &part)
{
    // Further edits while a check is queued ask no second one, even for another part.
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    const MixerState known = m_window.Mixer;
    const ReadBack::ReadScope questions = SameMixer::Questions(known, {part});
    auto answer = std::make_shared<SameMixer::Answer>();
    m_window.Worker.Queue(
        [known, questions, answer](CommandChannel &channel) {
            *answer = SameMixer::Ask(channel, known, questions);
            return Result::Success();
        },
        this,
        [this, answer](const Result &) {
            // Cleared ahead of the returns below, or no later check could be queued.
            m_checkQueued = false;
            // A stopped check tells nothing about the mixer, so it never reaches TakeCheck and
            // brings up no box. For the rest TakeCheck comes first, as the box quotes the memory's
            // summary.
            if (answer->Told == SameMixer::Verdict::Stopped || TakeCheck(*answer))
                return;
            // The edit still goes, as an edit of a mixer of which nothing is known.
            auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Live"),
                                        QStringLiteral("Before the edit went: %1.\n\nLive goes on with the edits; "
                                                       "Send Changes sends what the QVR-1 is not known to hold.")
                                            .arg(m_window.View.Memory().Summary(m_window.Config)),
                                        QMessageBox::Ok, &m_window.Widget);
            box->setObjectName(QStringLiteral("LiveOtherMixerBox"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            // show() returns at once, so the window stays in use while the box is up; the box
            // deletes itself when closed.
            box->show();
        });
}

// Returns true for Same alone. Each verdict but Stopped is passed to the memory before the view is
// refreshed; Stopped touches neither.
bool SendChangesController::TakeCheck(const SameMixer::Answer &answer)
{
    MixerMemory &memory = m_window.View.Memory();
    const QString notKnown = QStringLiteral(", and what it holds is not known");
    switch (answer.Told) {
    case SameMixer::Verdict::Same:
        // Names the mixer, where what is known came from sends alone.
        memory.VersionReported(answer.Version);
        memory.Confirmed();
        m_window.View.Show();
        return true;
    case SameMixer::Verdict::OtherVersion:
        if (!memory.VersionReported(answer.Version))
            memory.Forget();
        break;
    case SameMixer::Verdict::OtherName:
        // One arg() call fills in all three together, so a "%2" inside a name the mixer gave stays
        // plain text.
        memory.OtherMixer(
            QStringLiteral("the QVR-1 answered \"%1\" for %2, not \"%3\": it is another one, and "
                           "what it holds is not known")
                .arg(QString::fromLatin1(answer.Name), answer.Setting, QString::fromLatin1(answer.KnownName)),
            QStringLiteral("Another QVR-1: not known"));
        break;
    case SameMixer::Verdict::NoVersion:
        memory.OtherMixer(QStringLiteral("the QVR-1 gave no version, so it may be another one") + notKnown,
                          QStringLiteral("No version: QVR-1 not known"));
        break;
    case SameMixer::Verdict::NotAnswered:
        memory.OtherMixer(
            (answer.Setting.isEmpty()
                 ? QStringLiteral("the QVR-1 did not answer every question, so it may be another one")
                 : QStringLiteral("the QVR-1 did not answer its %1, so it may be another one").arg(answer.Setting))
                + notKnown,
            QStringLiteral("No answer: QVR-1 not known"));
        break;
    case SameMixer::Verdict::Unsettled:
        memory.OtherMixer(QStringLiteral("an answer could not be read, so the QVR-1 may be another one") + notKnown,
                          QStringLiteral("Unreadable: QVR-1 not known"));
        break;
    case SameMixer::Verdict::Stopped:
        return false;
    }
    m_window.View.Show();
    return false;
}
