#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArrayList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "ConnectionStatus.h"
#include "DeviceConfig.h"
#include "LineWorker.h"
#include "MixerMemory.h"
#include "MixerState.h"
#include "PortProbe.h"
#include "ReadBack.h"
#include "Result.h"

class CommandChannel;
class ConfigPages;
class LiveMode;
class LogWindowMenu;
class OverviewWindow;
class PortWatcher;
class QAction;
class QActionGroup;
class QHBoxLayout;
class StatusLabel;
class RecentFilesMenu;
class TAboutBox;
class TCloseDlg;
class THelpForm;
class TLogDlog;
class TSendDlg;
class TransferDialog;
struct TransferEnd;
struct TransferReport;
namespace Outcome {
struct TransferOutcome;
}

namespace Ui {
class TLogoAppForm;
}

// The main window: owns the configuration and the editor state, the pages,
// the port, the window settings and the menus for the whole run.
class TLogoAppForm final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 632;
    static constexpr int ClientHeight = 434;

    // `worker` is the line to the mixer, with its port and clock; without
    // one the window makes its own on the serial ports and the real clock.
    explicit TLogoAppForm(std::unique_ptr<LineWorker> worker = nullptr, QWidget *parent = nullptr);
    ~TLogoAppForm() override;

    void ResetToDefaults();
    void ShowOutputSettings();
    void ShowInputSettings();
    void ShowSystemSettings();
    void MarkModified();
    void ClearModified();

    void LoadWindowSettings();
    void SaveWindowSettings();

    DeviceConfig &Config() { return m_config; }
    EditorState &State() { return m_state; }
    ConfigPages &Pages() { return *m_pages; }
    LineWorker &Worker() { return *m_worker; }
    bool IsSkinOn() const;
    // The port whose Port menu item is checked, 1-4, or 0 when none is.
    int CheckedPort() const;
    // Where Find QVR-1 learns the system's serial ports; by default from
    // the system itself.
    void SetSystemPorts(PortProbe::SystemPortLister lister) { m_systemPorts = std::move(lister); }

    TLogDlog &Log() { return *m_log; }
    TransferDialog &Transfer() { return *m_transfer; }
    // What the status bar says about the last transfer.
    QString TransferOutcomeText() const;
    // The Open dialog's file name, kept between runs as "Path".
    QString OpenPath() const { return m_openPath; }

    // The buttons that talk to the mixer.
    void SendButtonClick();
    void SendOutputButtonClick();
    void SendAllOutputButtonClick();
    void SendInputButtonClick();
    void SendAllInputsButtonClick();
    void SendSystemButtonClick();
    void SetDefaultButtonClick();
    void ResetButtonClick();
    void SendKeyButtonClick();
    void VersionButtonClick();
    void ReadQvr1ButtonClick();
    // Only what the mixer is not known to hold; "The QVR-1 already holds
    // these settings." in the status bar when that is nothing.
    void SendChangesButtonClick();
    // Reads the mixer into a copy and lists where it differs from the pages.
    void CompareItemClick();

    // What the mixer is known to hold, part by part.
    const MixerState &Mixer() const { return m_mixer; }
    // Looks for the port of a lost line until it is back.
    PortWatcher &Watcher() { return *m_watcher; }
    // View > Overview: every zone, group and input against the mixer.
    OverviewWindow &Overview() { return *m_overview; }
    // Live mode: every edit goes to the mixer as it is made. Off at every
    // start, and never kept: it writes to the mixer on every edit.
    LiveMode &Live() { return *m_live; }
    // The Live check item and check box; when the pages and the mixer may
    // differ, asks first whether to send the changes.
    void LiveMenuItemClick(bool checked);

    // The File menu.
    void FileNewItemClick();
    void FileOpenItemClick();
    // The Open dialog in the folder of the backups of every read.
    void FileOpenBackupItemClick();
    void FileExportItemClick();
    void FileExportAsItemClick();
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    void FileExitItemClick();
    bool ConfirmReplaceConfig();
    bool ExportCommands();
    // File > Open Recent: asks as File Open does, then opens `path`.
    void OpenRecentFile(const QString &path);

    QString ConfigFileName;
    QString ExportFileName;
    QString BaseCaption;
    QByteArrayList ConfigLines;

signals:
    // An open of COM`port` from the Port menu, the settings or the start
    // has ended, on the line thread, with this outcome.
    void PortOpened(int port, bool opened);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ComMenuItemClick(int port);
    void ShowSkinMenuClick(bool checked);
    void PortDevicesMenuItemClick();
    void FindQvr1MenuItemClick();
    // Lists what answered Find QVR-1 and offers to use it.
    void ShowFoundMixers(const QList<PortProbe::Answer> &answers);
    void UseFoundPort(const PortProbe::Answer &answer);
    enum class EditCommand
    {
        Cut,
        Copy,
        Paste,
    };
    // On whatever text box has the focus: the pages' edits, the log.
    void EditAction(EditCommand command);
    void FormCloseQuery(bool &canClose);
    void Help1Click();
    void HelpAboutItemClick();

    using Then = std::function<void(const TransferEnd &)>;
    // Starts a transfer on the line worker with the progress dialog and goes
    // on in `then` once it has ended. Nothing starts while another transfer
    // runs.
    void StartTransfer(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs, Then then);
    // The same, showing a failure other than the user's Cancel first.
    void RunTransfer(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs, Then then = {});
    // A transfer that reports what became of its commands, ended with what
    // the mixer made of them (Outcome) in the status bar and, when it went
    // wrong or was cancelled part way, in a box. With `planned`, the commands
    // and the time are found by planning the transfer first, so a value that
    // cannot be sent stops it before its first command.
    // `then` gets the report as well, filled on the line thread.
    using ReportedJob = std::function<Result(CommandChannel &, TransferReport *)>;
    using ReportThen = std::function<void(const TransferEnd &, const TransferReport &)>;
    void RunReportedTransfer(const QString &title, const ReportedJob &job, bool planned, ReportThen then = {});
    // A send of the configuration as it is now: the line thread works on a
    // copy, so the pages stay free to change once the transfer is over.
    // What the mixer then holds follows from the report the transfer fills.
    using ConfigTransfer = std::function<Result(CommandChannel &, const DeviceConfig &, TransferReport *)>;
    void SendConfig(const QString &title, const ConfigTransfer &transfer, Then then = {});
    void ShowOutcome(const QString &title, const Outcome::TransferOutcome &outcome, bool anythingSent);
    void SetTransferOutcomeText(const QString &text);
    void ShowError(const QString &message);
    // An error box that does not wait for its answer, for what goes wrong
    // while a transfer carries on.
    void ShowErrorLater(const QString &message);
    // Runs `next` once the box of ShowErrorLater is answered (at once when
    // none shows), so that messages come in the order things happened.
    void AfterErrorLater(std::function<void()> next);
    bool Ask(const QString &question, bool withCancel = false);
    // Picks a file through the program's own file dialog; empty when cancelled.
    QString PickFile(const char *dialogName, bool save, const QString &filter, const QString &defaultSuffix,
                     const QString &preset, const QString &folder = QString());
    // Replaces the configuration with the file's; false, said, when refused.
    bool OpenConfigFrom(const QString &path);
    bool SaveConfigTo(const QString &path);
    void OpenConfig(const QString &path);
    void SetConfigFileName(const QString &path);

    // Beside the File menu's described items: the file in the status bar
    // and Open Recent.
    void SetUpFileStatus();
    void ShowFileName();
    // The Mixer menu and the keys for the buttons that talk to the mixer.
    void SetUpMixerMenu();

    // --- What the mixer holds ---
    // The marks on the pages and the status bar's count, after any change
    // of the configuration or of what the mixer is known to hold.
    void ShowMixerState();
    void ForgetMixerState(MixerMemory::Forgot why = MixerMemory::Forgot::Plain);
    // After every transfer: what the line showed of the mixer, and a line
    // that went, which forgets what the mixer holds and is looked for.
    void LineHeard(const TransferReport &line);
    void LineBack(const PortOpening &opening);
    void OverviewMenuItemClick();
    // The whole read-back into a copy of the configuration, leaving the
    // pages alone: once complete, what the mixer holds is known and a
    // backup kept, then `done` gets the copy and the settings that could
    // not be read. A read that fails forgets what the mixer held. With
    // `mixerOnly` (Compare, Verify) it reads into a blank record and writes
    // nothing to the mixer.
    using ReadDone = std::function<void(const DeviceConfig &read, const QList<SettingRef> &notRead)>;
    void ReadWholeMixer(const QString &title, bool mixerOnly, ReadDone done);
    // For a comparison: the version and only the settings in `scope`, read
    // into a copy of `outside` (what they are compared with), so that
    // nothing outside the scope shows as a difference. What was read
    // becomes known; no backup is kept and nothing is written.
    void ReadPartOfMixer(const QString &title, const ReadBack::ReadScope &scope, const DeviceConfig &outside,
                         ReadDone done);
    void ReadMixer(const QString &title, bool mixerOnly, const std::optional<ReadBack::ReadScope> &scope,
                   const DeviceConfig &start, ReadDone done);
    // The part the page in front shows; none on the INSTALLER KEY page.
    std::optional<ConfigPart> PartOnPage() const;
    void KeepBackup(const DeviceConfig &read);
    // After a Send All or Send Changes with Verify ticked.
    // With a `scope` (Send Changes: the settings it sent) only that is read.
    void VerifyAfterSend(const DeviceConfig &sent, const std::optional<ReadBack::ReadScope> &scope = std::nullopt);
    // Where `compared` (the pages, or what was sent) and `read` differ, with
    // the ways out: take the mixer's values, send the changes, or close.
    // `same` heads an empty list, `different` ("... in %1:") one that is not.
    void ShowComparison(const QString &title, const QString &same, const QString &different,
                        const DeviceConfig &compared, const DeviceConfig &read, const QList<SettingRef> &notRead);

    // --- Live mode ---
    // The check item and the check box, as live mode is.
    void ShowLive();
    void LiveUnitEnded(const QString &words, const TransferReport &report);
    // Says, without waiting for an answer, that live mode went off.
    void ShowLiveStopped(const QString &message);

    void CheckPortItem(int port);
    // Opens COM`port` on the line thread; `done` hears how that went.
    void OpenPort(int port, std::function<void(const PortOpening &)> done = {});
    void ShowConnectionStatus();
    static void ApplySkin(bool on);
    void PlaceOnFirstScreen();
    void FitToScreen();
    void KeepStartOnScreen();
    // The buttons below the pages in one row, or, on a screen too narrow
    // for that, in two rows in the same order.
    void ArrangeButtonStrip(int roomWidth);

    std::unique_ptr<Ui::TLogoAppForm> m_ui;
    DeviceConfig m_config;
    EditorState m_state;
    ConfigPages *m_pages;
    QActionGroup *m_portItems;
    // The one thread that holds the port and talks to the mixer.
    std::unique_ptr<LineWorker> m_worker;
    // The log has no parent: it stays usable while the window is disabled.
    std::unique_ptr<TLogDlog> m_log;
    LogWindowMenu *m_logMenu = nullptr;
    TransferDialog *m_transfer = nullptr;
    TAboutBox *m_about = nullptr;
    THelpForm *m_help = nullptr;
    TCloseDlg *m_closeDlg = nullptr;
    TSendDlg *m_sendDlg = nullptr;
    OverviewWindow *m_overview = nullptr;
    // The Open dialog's file name, kept between runs as "Path".
    QString m_openPath;
    QPointer<QMessageBox> m_errorLater;
    // In the status bar, beside the hints: it stays until the next transfer.
    StatusLabel *m_outcomeLabel = nullptr;
    // The permanent part of the status bar: the port and the mixer on it.
    StatusLabel *m_connectionLabel = nullptr;
    ConnectionStatus m_connection;
    // The message shown beside the last "Cannot connect on COMn".
    QString m_openFailureMessage;
    PortProbe::SystemPortLister m_systemPorts = &PortProbe::SystemPorts;
    MixerState m_mixer;
    MixerMemory m_memory{m_mixer};
    PortWatcher *m_watcher = nullptr;
    StatusLabel *m_mixerStateLabel = nullptr;
    StatusLabel *m_fileStatus = nullptr;
    RecentFilesMenu *m_recent = nullptr;
    LiveMode *m_live = nullptr;
    bool m_startFitted = false;
    // The second row of the button strip, while it has one.
    QHBoxLayout *m_secondStrip = nullptr;
    // What of the screen the window may take, its frame included, once it
    // has been placed; before that the whole screen.
    QSize m_screenRoom;
};
