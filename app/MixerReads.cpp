#include "MixerReads.h"

#include <memory>

#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QStatusBar>

#include "Backups.h"
#include "CommandChannel.h"
#include "CompareDialog.h"
#include "CompareQuestion.h"
#include "ConfigPages.h"
#include "ConfigPart.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MixerMemory.h"
#include "MixerState.h"
#include "MixerStateView.h"
#include "Outcome.h"
#include "PortNames.h"
#include "SendChangesQuestion.h"
#include "TransferController.h"
#include "TransferDialog.h"
#include "Transfers.h"
#include "WindowMessages.h"

namespace {

// "Read QVR1: 239 queries answered.", and what could not be read.
QString ReadWords(const QString &title, const ReadBack::ReadAllResult &read)
{
    const QString words = Outcome::ReadBackWords(title, read.Report.Answered(), read.Report.Sent());
    return read.NotRead.isEmpty() ? words : words + QLatin1Char(' ') + Outcome::NotReadWords(read.NotRead);
}

// Commands a read of `scope` (none: the whole mixer) sends; a version that
// is not known yet counts as a current mixer's.
int ReadCommands(const QByteArray &version, const std::optional<ReadBack::ReadScope> &scope,
                 const ReadBack::ReadOptions &options)
{
    const QByteArray counted =
        ReadBack::IsCurrentDevice(version) ? version : QByteArray::number(ReadBack::EarlyVersionLimit + 1, 'f', 2);
    return scope ? ReadBack::ExpectedCommandCount(counted, *scope, options)
                 : ReadBack::ExpectedCommandCount(counted, options);
}

// What a read of that many queries takes on a line that answers in time.
qint64 ReadMs(int commands, bool fastLine)
{
    return commands * CommandChannel::ExchangeBudgetMs(CommandChannel::Frame("Z3.MU,LQ"), fastLine);
}

} // namespace

MixerReads::MixerReads(const Window &window, QWidget *parent)
    : QObject(parent)
    , m_window(window)
    , m_parent(parent)
{
}

void MixerReads::ReadWholeMixer(const QString &title, bool mixerOnly, ReadDone done)
{
    // The read fills a record of its own; only a complete read-back is
    // handed on. One for a comparison starts blank, so that nothing of the
    // pages can pass for the mixer's.
    ReadMixer(title, mixerOnly, std::nullopt, mixerOnly ? DeviceConfig() : m_window.Config, std::move(done));
}

void MixerReads::ReadPartOfMixer(const QString &title, const ReadBack::ReadScope &scope, const DeviceConfig &outside,
                                 ReadDone done)
{
    ReadMixer(title, true, scope, outside, std::move(done));
}

void MixerReads::ReadMixer(const QString &title, bool mixerOnly, const std::optional<ReadBack::ReadScope> &scope,
                           const DeviceConfig &start, ReadDone done)
{
    TransferController &transfers = m_window.Transfers;
    if (transfers.IsRunning())
        return;
    DeviceConfig &config = m_window.Config;
    auto target = std::make_shared<DeviceConfig>(start);
    target->System.DeviceVersion = config.System.DeviceVersion;
    ReadBack::ReadOptions options;
    options.SendEarlyPMAttenuation = !mixerOnly;
    auto outcome = std::make_shared<ReadBack::ReadAllResult>();
    const int expected = ReadCommands(config.System.DeviceVersion, scope, options);
    transfers.Start(
        title,
        [this, target, outcome, options, scope, worker = &m_window.Worker](CommandChannel &channel) {
            const auto total = [worker](int commands) { worker->SetTotal(commands); };
            // Said when it happens; the read goes on regardless.
            const auto warn = [this](const QString &warning) {
                QMetaObject::invokeMethod(
                    this, [this, warning] { m_window.Messages.ShowErrorLater(warning); }, Qt::QueuedConnection);
            };
            *outcome = scope ? ReadBack::ReadPartial(channel, *target, *scope, total, options, warn)
                             : ReadBack::ReadAll(channel, *target, total, options, warn);
            return outcome->Status;
        },
        expected, -1,
        [this, title, target, outcome, scope, done = std::move(done)](const TransferEnd &end) {
            // The version the mixer did report stays known, however the rest went.
            m_window.Config.System.DeviceVersion = target->System.DeviceVersion;
            if (!end.Status.Ok) {
                // What the read did reach, an early mixer's attenuation
                // among it, leaves nothing known about the rest.
                m_window.View.Forget();
                if (outcome->Cancelled || end.Cancelled)
                    m_window.Transfers.SetOutcomeText(end.Status.Message);
                else
                    m_window.Messages.AfterErrorLater(
                        [this, message = end.Status.Message] { m_window.Messages.ShowError(message); });
                return;
            }
            if (scope) {
                m_window.Mixer.ReadPartial(*target, outcome->Read, outcome->NotRead);
            } else {
                m_window.Mixer.ReadComplete(*target, outcome->NotRead);
                // Everything known now comes from this read.
                m_window.View.Memory().Confirmed();
                KeepBackup(*target);
            }
            m_window.View.Show();
            m_window.Transfers.SetOutcomeText(ReadWords(title, *outcome));
            done(*target, outcome->NotRead);
        });
}

void MixerReads::KeepBackup(const DeviceConfig &read)
{
    const int port = m_window.CheckedPort();
    const QString file =
        m_window.ConfigFileName.isEmpty() ? QString() : QFileInfo(m_window.ConfigFileName).completeBaseName();
    const Result kept = Backups::Write(read, file, port != 0 ? PortName(port) : QString());
    // The read itself has not failed: the user only learns there is no copy.
    if (!kept)
        m_window.Bar.showMessage(kept.Message);
}

std::optional<ConfigPart> MixerReads::PartOnPage() const
{
    switch (m_window.Pages.CurrentPage()) {
    case ConfigPages::Page::Inputs:
        return ConfigPart::Input(m_window.State.SelectedInput);
    case ConfigPages::Page::Outputs:
        return ConfigPart::Output(m_window.State.SelectedOutput);
    case ConfigPages::Page::System:
        return ConfigPart::System();
    case ConfigPages::Page::InstallerKey:
        break;
    }
    return std::nullopt;
}

void MixerReads::Compare(QWidget *parent)
{
    if (m_window.Transfers.IsRunning())
        return;
    const QString title = Transfers::Title(Transfers::Kind::Compare);
    const ReadDone compare = [this, title](const DeviceConfig &read, const QList<SettingRef> &notRead) {
        ShowComparison(title, QStringLiteral("The QVR-1 holds what the pages show."),
                       QStringLiteral("The QVR-1 differs from the pages in %1:"), m_window.Config, read, notRead);
    };
    if (const std::optional<ConfigPart> part = PartOnPage()) {
        // A part alone says which, as the status bar does.
        const QString named = PartPhrase(*part);
        const ReadDone comparePart = [this, title, named](const DeviceConfig &read, const QList<SettingRef> &notRead) {
            ShowComparison(title, QStringLiteral("%1: the QVR-1 holds what the pages show.").arg(named),
                           named + QStringLiteral(": the QVR-1 differs from the pages in %1:"), m_window.Config, read,
                           notRead);
        };
        const ReadBack::ReadScope scope{{*part}, {}};
        ReadBack::ReadOptions options;
        options.SendEarlyPMAttenuation = false;
        const QByteArray &version = m_window.Config.System.DeviceVersion;
        const QString name = PartPhrase(*part);
        const bool fast = m_window.Worker.IsFastLine();
        switch (CompareQuestion::Ask(parent, {name, ReadMs(ReadCommands(version, std::nullopt, options), fast),
                                              ReadMs(ReadCommands(version, scope, options), fast)})) {
        case CompareQuestion::Answer::Cancel:
            return;
        case CompareQuestion::Answer::Part:
            ReadPartOfMixer(title, scope, m_window.Config, comparePart);
            return;
        case CompareQuestion::Answer::WholeMixer:
            break;
        }
    }
    ReadWholeMixer(title, true, compare);
}

void MixerReads::VerifyAfterSend(const DeviceConfig &sent, const std::optional<ReadBack::ReadScope> &scope)
{
    const QString title = Transfers::Title(Transfers::Kind::Verify);
    const ReadDone verify = [this, title, sent](const DeviceConfig &read, const QList<SettingRef> &notRead) {
        const QString same = QStringLiteral("The QVR-1 holds exactly what was sent.");
        const MixerComparison comparison =
            MixerComparison::Make(same, QStringLiteral("The QVR-1 does not hold what was sent, in %1:"), sent, read,
                                  notRead, m_window.Config);
        if (comparison.Differences.isEmpty() && notRead.isEmpty()) {
            // Nothing to decide: said where the outcome of a send is said.
            QString summary = QString(comparison.Summary).replace(QLatin1Char('\n'), QLatin1Char(' '));
            summary[0] = summary.at(0).toLower();
            const QString words = QStringLiteral("Verify After Send: ") + summary;
            m_window.Transfers.SetOutcomeText(words);
            if (m_window.LogNote)
                m_window.LogNote(words);
            return;
        }
        ShowComparison(title, same, QStringLiteral("The QVR-1 does not hold what was sent, in %1:"), sent, read,
                       notRead);
    };
    if (scope)
        ReadPartOfMixer(title, *scope, sent, verify);
    else
        ReadWholeMixer(title, true, verify);
}

void MixerReads::ShowComparison(const QString &title, const QString &same, const QString &different,
                                const DeviceConfig &compared, const DeviceConfig &read,
                                const QList<SettingRef> &notRead)
{
    const MixerComparison comparison = MixerComparison::Make(same, different, compared, read, notRead, m_window.Config);
    TCompareDlg dialog(m_parent);
    dialog.setWindowTitle(title);
    dialog.SetComparison(comparison.Summary, comparison.Differences);
    switch (dialog.exec()) {
    case TCompareDlg::TakeMixerValues:
        m_window.Config = comparison.Taken;
        emit MixerValuesTaken();
        break;
    case TCompareDlg::SendPageValues:
        emit SendChangesAsked();
        break;
    default:
        break;
    }
}

void MixerReads::SendChanges(QWidget *parent, bool verify)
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
        CheckSameMixer(going, [this, parent, verify] { SendChanges(parent, verify); });
        return;
    }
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
            ReadWholeMixer(Transfers::Title(Transfers::Kind::ReadQvr1), true,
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
            if (verify && end.Status.Ok && !end.Cancelled)
                VerifyAfterSend(config, going);
        });
}

void MixerReads::GetVersion()
{
    if (m_window.Transfers.IsRunning())
        return;
    auto asked = std::make_shared<DeviceConfig>(m_window.Config);
    auto version = std::make_shared<Result>();
    m_window.Transfers.Run(
        Transfers::Title(Transfers::Kind::GetVersion),
        [asked, version](CommandChannel &channel) {
            // A line lost before is tried again, as every transfer does.
            channel.ResetLoss();
            *version = ReadBack::QueryVersion(channel, *asked);
            return Result::Success();
        },
        1, -1,
        [this, asked, version](const TransferEnd &end) {
            if (!end.Status.Ok || end.Cancelled)
                return;
            if (!version->Ok) {
                m_window.Messages.ShowError(version->Message);
                return;
            }
            m_window.Config.System.DeviceVersion = asked->System.DeviceVersion;
            m_window.Transfers.SetOutcomeText(Outcome::VersionWords(m_window.Config.System.DeviceVersion));
            emit VersionAnswered(asked->System.DeviceVersion);
            m_window.View.Memory().VersionReported(asked->System.DeviceVersion);
            m_window.View.Show();
        });
}

void MixerReads::CheckSameMixer(const QList<ConfigPart> &parts, std::function<void()> then)
{
    if (m_window.Transfers.IsRunning())
        return;
    const MixerState known = m_window.Mixer;
    const ReadBack::ReadScope questions = SameMixer::Questions(known, parts);
    const int commands = SameMixer::QuestionCount(known, questions);
    auto answer = std::make_shared<SameMixer::Answer>();
    m_window.Transfers.Run(
        Transfers::Title(Transfers::Kind::SendChanges),
        [known, questions, answer](CommandChannel &channel) {
            *answer = SameMixer::Ask(channel, known, questions);
            return answer->Told == SameMixer::Verdict::Stopped && !answer->Cancelled ? answer->Status
                                                                                     : Result::Success();
        },
        commands, ReadMs(commands, m_window.Worker.IsFastLine()),
        [this, answer, then = std::move(then)](const TransferEnd &end) {
            if (!end.Status.Ok || end.Cancelled || answer->Told == SameMixer::Verdict::Stopped)
                return;
            TakeCheck(*answer);
            then();
        });
}

void MixerReads::QueueSameMixerCheck(const ConfigPart &part)
{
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
            m_checkQueued = false;
            if (answer->Told == SameMixer::Verdict::Stopped || TakeCheck(*answer))
                return;
            // The edit still goes, as an edit of a mixer of which nothing is known.
            auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Live"),
                                        QStringLiteral("Before the edit went: %1.\n\nLive goes on with the edits; "
                                                       "Send Changes sends what the QVR-1 is not known to hold.")
                                            .arg(m_window.View.Memory().Summary(m_window.Config)),
                                        QMessageBox::Ok, m_parent);
            box->setObjectName(QStringLiteral("LiveOtherMixerBox"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        });
}

bool MixerReads::TakeCheck(const SameMixer::Answer &answer)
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
