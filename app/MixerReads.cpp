/*
 * Runs the reads of the mixer and what follows from them: the read-back into the pages, the
 * comparison, the check after a send and the version query. The whole and partial reads meet in
 * ReadMixer, which fills a record of its own on the line and, when the read succeeded, updates the
 * mixer state and the view before it calls the caller's `done`. Comparisons go on to
 * ShowComparison, where the user's choice either changes the pages' configuration or is passed on
 * as a signal. A request made while a transfer runs is dropped, so `done` is not certain to be
 * called.
 */
#include "MixerReads.h"

#include <memory>

#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QStatusBar>

#include "Backups.h"
#include "CommandChannel.h"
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
#include "TCompareDlg.h"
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

void MixerReads::ReadQvr1(std::function<void(const DeviceConfig &read)> show)
{
    const QString title = Transfers::Title(Transfers::Kind::ReadQvr1);
    ReadWholeMixer(title, false,
                   [this, title, show = std::move(show)](const DeviceConfig &read, const QList<SettingRef> &notRead) {
                       // The pages are filled before the warning, which holds this function until
                       // it is closed; its words speak of what the pages show by then.
                       show(read);
                       if (!notRead.isEmpty())
                           QMessageBox::warning(m_parent, title,
                                                Outcome::NotReadWords(notRead)
                                                    + QStringLiteral("\nThe pages show no value of the "
                                                                     "QVR-1's for them; Send Changes sends them."));
                   });
}

void MixerReads::ReadPartOfMixer(const QString &title, const ReadBack::ReadScope &scope, const DeviceConfig &outside,
                                 ReadDone done)
{
    ReadMixer(title, true, scope, outside, std::move(done));
}

// Carries out each read of this class apart from the version query. `start` gives the values the
// record has before the read, and so those of whatever the read does not reach; `scope` limits the
// read to some parts. `done` runs only after a read that ended well.
void MixerReads::ReadMixer(const QString &title, bool mixerOnly, const std::optional<ReadBack::ReadScope> &scope,
                           const DeviceConfig &start, ReadDone done)
{
    TransferController &transfers = m_window.Transfers;
    if (transfers.IsRunning())
        return;
    DeviceConfig &config = m_window.Config;
    // Shared by the job and the end handler, both of which run after this function's locals are
    // gone.
    auto target = std::make_shared<DeviceConfig>(start);
    // Carried over also into a blank record, so that the read starts from the version known so
    // far.
    target->System.DeviceVersion = config.System.DeviceVersion;
    ReadBack::ReadOptions options;
    // Only a read-back meant for the pages sends the early mixer's attenuation; a read for a
    // comparison must leave the mixer as it is found.
    options.SendEarlyPMAttenuation = !mixerOnly;
    auto outcome = std::make_shared<ReadBack::ReadAllResult>();
    const int expected = ReadCommands(config.System.DeviceVersion, scope, options);
    transfers.Start(
        title,
        [this, target, outcome, options, scope, worker = &m_window.Worker](CommandChannel &channel) {
            // The total is set from within the read, and can replace the estimate given at the
            // start once the read knows the mixer's version.
            const auto total = [worker](int commands) { worker->SetTotal(commands); };
            // Said when it happens; the read goes on regardless.
            const auto warn = [this](const QString &warning) {
                // Queued to this object's thread, so the box is not opened from inside the job and
                // the read does not wait for it.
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
            // Covers cancelled reads as well; nothing of the partly filled record but its version
            // is used.
            if (!end.Status.Ok) {
                // What the read did reach, an early mixer's attenuation
                // among it, leaves nothing known about the rest.
                m_window.View.Forget();
                // A cancel is the user's own doing and needs only the outcome text, while another
                // failure gets a box.
                if (outcome->Cancelled || end.Cancelled)
                    m_window.Transfers.SetOutcomeText(end.Status.Message);
                else
                    m_window.Messages.AfterErrorLater(
                        [this, message = end.Status.Message] { m_window.Messages.ShowError(message); });
                return;
            }
            if (scope) {
                // A partial read updates its own settings but does not confirm the memory: the
                // rest still stems from earlier exchanges.
                m_window.Mixer.ReadPartial(*target, outcome->Read, outcome->NotRead);
            } else {
                m_window.Mixer.ReadComplete(*target, outcome->NotRead);
                // Everything known now comes from this read.
                m_window.View.Memory().Confirmed();
                KeepBackup(*target);
            }
            m_window.View.Show();
            m_window.Transfers.SetOutcomeText(ReadWords(title, *outcome));
            // Comes last, because `done` may open a dialog and wait in it; by then the view and
            // the outcome text are already right.
            done(*target, outcome->NotRead);
        });
}

void MixerReads::KeepBackup(const DeviceConfig &read)
{
    const int port = m_window.CheckedPort();
    // Only the last suffix is dropped: "hall.v2.cfg" becomes "hall.v2". Without an open file the
    // name is empty.
    const QString file =
        m_window.ConfigFileName.isEmpty() ? QString() : QFileInfo(m_window.ConfigFileName).completeBaseName();
    const Result kept = Backups::Write(read, file, port != 0 ? PortName(port) : QString());
    // The read itself has not failed: the user only learns there is no copy.
    if (!kept)
        m_window.Bar.showMessage(kept.Message);
}

// Gives the part the current page edits, using the selected input or output. The installer key
// page stands for no part, so Compare then reads the whole mixer without a question.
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
            // Here %1 is filled with the part's name at once, while in the next text the name is
            // put in front and %1 stays open for the number of settings that MixerComparison::Make
            // fills in.
            ShowComparison(title, QStringLiteral("%1: the QVR-1 holds what the pages show.").arg(named),
                           named + QStringLiteral(": the QVR-1 differs from the pages in %1:"), m_window.Config, read,
                           notRead);
        };
        const ReadBack::ReadScope scope{{*part}, {}};
        ReadBack::ReadOptions options;
        // Must match what ReadMixer sets for a comparison, or the times in the question would
        // count commands the read does not send.
        options.SendEarlyPMAttenuation = false;
        const QByteArray &version = m_window.Config.System.DeviceVersion;
        const QString name = PartPhrase(*part);
        const bool fast = m_window.Worker.IsFastLine();
        // Both times are worked out from command counts, for the whole mixer first and then for
        // the part, at the pace of the present line.
        switch (CompareQuestion::Ask(
            parent, {name, TransferController::QueryMs(ReadCommands(version, std::nullopt, options), fast),
                     TransferController::QueryMs(ReadCommands(version, scope, options), fast)})) {
        case CompareQuestion::Answer::Cancel:
            return;
        case CompareQuestion::Answer::Part:
            // Starts from the pages' values, so everything outside the part compares as equal and
            // only the part can show differences.
            ReadPartOfMixer(title, scope, m_window.Config, comparePart);
            return;
        case CompareQuestion::Answer::WholeMixer:
            // Leaves the switch only; the read of the whole mixer below is shared with pages that
            // have no part.
            break;
        }
    }
    ReadWholeMixer(title, true, compare);
}

void MixerReads::VerifyAfterSend(const DeviceConfig &sent, const std::optional<ReadBack::ReadScope> &scope)
{
    const QString title = Transfers::Title(Transfers::Kind::Verify);
    // `sent` is captured as a copy, since the read ends long after the caller's reference may have
    // gone.
    const ReadDone verify = [this, title, sent](const DeviceConfig &read, const QList<SettingRef> &notRead) {
        const QString same = QStringLiteral("The QVR-1 holds exactly what was sent.");
        const MixerComparison comparison =
            MixerComparison::Make(same, QStringLiteral("The QVR-1 does not hold what was sent, in %1:"), sent, read,
                                  notRead, m_window.Config);
        // Both conditions are needed: a setting not read is compared as equal, so an empty list of
        // differences alone does not prove the send.
        if (comparison.Differences.isEmpty() && notRead.isEmpty()) {
            // Nothing to decide: said where the outcome of a send is said.
            QString summary = QString(comparison.Summary).replace(QLatin1Char('\n'), QLatin1Char(' '));
            // The sentence now follows a colon: "The QVR-1 holds..." becomes "Verify After Send:
            // the QVR-1 holds...". The summary cannot be empty here, because with no difference
            // and nothing unread it begins with `same`.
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
    // A partial check starts from what was sent, so settings outside the scope match it and are
    // not reported.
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
        // Assigned before the signal, so receivers find the new values in the configuration. Taken
        // holds the pages' values where the mixer reported none, which are thus kept.
        m_window.Config = comparison.Taken;
        emit MixerValuesTaken();
        break;
    case TCompareDlg::SendPageValues:
        // Only asks for the send; the pages and the mixer state stay unchanged here.
        emit SendChangesAsked();
        break;
    default:
        break;
    }
}

// Asks the version through a transfer of one command. The job works on a copy of the
// configuration, and the answered version reaches the pages' configuration only in the end
// handler, after a query that succeeded.
void MixerReads::GetVersion()
{
    if (m_window.Transfers.IsRunning())
        return;
    auto asked = std::make_shared<DeviceConfig>(m_window.Config);
    // The query's result is kept apart from the transfer's, because the job itself reports success
    // in either case. The end handler therefore looks at both: first whether the transfer ran to
    // its end, then whether the version was answered.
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
            // Told before the view is shown, because a version other than the one known makes the
            // memory forget the settings, and the view has to show that.
            m_window.View.Memory().VersionReported(asked->System.DeviceVersion);
            m_window.View.Show();
        });
}
