#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QMainWindow>
#include <QString>

#include "DeviceConfig.h"
#include "FileController.h"
#include "LineWorker.h"
#include "LiveControls.h"
#include "MixerMemory.h"
#include "MixerMenu.h"
#include "MixerReads.h"
#include "MixerState.h"
#include "PortController.h"
#include "PortProbe.h"
#include "SendChangesController.h"
#include "TransferController.h"
#include "Transfers.h"
#include "WindowActions.h"
#include "WindowGeometry.h"
#include "WindowSettings.h"

class ConfigPages;
class EditController;
class FileComparison;
class LiveMode;
class LogWindowMenu;
class MixerStateView;
class OverviewWindow;
class PortWatcher;
class TAboutBox;
class TCloseDlg;
class THelpForm;
class TLogDlog;
class TSendDlg;
class TransferDialog;
class WindowMessages;

namespace Ui {
class TLogoAppForm;
}

// The main window: owns the configuration and the editor state, the pages,
// the port, the window settings and the menus for the whole run. It builds
// the widgets and the controllers and connects them; a handler of a menu
// item or a button is a member here, most of them one line that calls the
// controller whose concern it is.
class TLogoAppForm final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = WindowGeometry::ClientWidth;
    static constexpr int ClientHeight = WindowGeometry::ClientHeight;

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

    void LoadWindowSettings() { m_settings->Load(); }
    void SaveWindowSettings() { m_settings->Save(); }
    // A settings store that cannot be read is said once, in a box.
    void TellSettingsProblem();

    DeviceConfig &Config() { return m_config; }
    EditorState &State() { return m_state; }
    ConfigPages &Pages() { return *m_pages; }
    LineWorker &Worker() { return *m_worker; }
    bool IsSkinOn() const;
    // The port whose Port menu item is checked, 1-4, or 0 when none is.
    int CheckedPort() const { return m_ports->CheckedPort(); }
    // Where Find QVR-1 learns the system's serial ports; by default from
    // the system itself.
    void SetSystemPorts(PortList::SystemPortLister lister) { m_ports->SetSystemPorts(std::move(lister)); }

    TLogDlog &Log() { return *m_log; }
    TransferDialog &Transfer() { return *m_transfer; }
    // What the status bar says about the last transfer.
    QString TransferOutcomeText() const { return m_transfers->OutcomeText(); }
    // The Open dialog's file name, kept between runs as "Path".
    QString OpenPath() const { return m_files->OpenPath(); }

    // The buttons that talk to the mixer.
    void SendButtonClick();
    void SendOutputButtonClick() { SendKind(Transfers::Kind::SendOutput, m_state.SelectedOutput); }
    void SendAllOutputButtonClick() { SendKind(Transfers::Kind::SendAllOutputs); }
    void SendInputButtonClick() { SendKind(Transfers::Kind::SendInput, m_state.SelectedInput); }
    void SendAllInputsButtonClick() { SendKind(Transfers::Kind::SendAllInputs); }
    void SendSystemButtonClick() { SendKind(Transfers::Kind::SendSystem); }
    void SetDefaultButtonClick();
    void ResetButtonClick();
    void SendKeyButtonClick() { m_transfers->SendKey(*m_pages); }
    void VersionButtonClick() { m_reads->GetVersion(); }
    void ReadQvr1ButtonClick();
    // Only what the mixer is not known to hold; "The QVR-1 already holds
    // these settings." in the status bar when that is nothing.
    void SendChangesButtonClick() { m_changes->SendChanges(this, m_mixerMenu->Verify()); }
    // Reads the mixer into a copy and lists where it differs from the pages.
    void CompareItemClick() { m_reads->Compare(this); }

    // What the mixer is known to hold, part by part.
    const MixerState &Mixer() const { return m_mixer; }
    // Looks for the port of a lost line until it is back.
    PortWatcher &Watcher() { return m_ports->Watcher(); }
    // View > Overview: every zone, group and input against the mixer.
    OverviewWindow &Overview() { return *m_overview; }
    // Live mode: every edit goes to the mixer as it is made. Off at every
    // start, and never kept: it writes to the mixer on every edit.
    LiveMode &Live() { return *m_live; }
    // The Live check item and check box; when the pages and the mixer may
    // differ, asks first whether to send the changes.
    void LiveMenuItemClick(bool checked) { m_liveControls->Clicked(checked); }

    // The File menu.
    void FileNewItemClick() { m_files->New(); }
    void FileOpenItemClick() { m_files->Open(); }
    // The Open dialog in the folder of the backups of every read.
    void FileOpenBackupItemClick() { m_files->OpenBackup(); }
    void FileExportItemClick() { m_files->Export(); }
    void FileExportAsItemClick() { m_files->ExportAs(); }
    void FileSaveItemClick() { m_files->Save(); }
    void FileSaveAsItemClick() { m_files->SaveAs(); }
    void FileExitItemClick();
    bool ConfirmReplaceConfig() { return m_files->ConfirmReplaceConfig(); }
    bool ExportCommands() { return m_files->ExportCommands(); }
    // File > Open Recent: asks as File Open does, then opens `path`.
    void OpenRecentFile(const QString &path) { m_files->OpenRecent(path); }
    // Opens `path` as File > Open would, once the window's event loop runs:
    // a file that cannot be opened shows its message there, and the window
    // keeps the defaults. Nothing for an empty path.
    void OpenStartFile(const QString &path);

    // The file names Save and Export write to, and the lines of the file
    // last opened.
    WindowFiles &Files() { return m_fileTexts; }
    const WindowFiles &Files() const { return m_fileTexts; }
    // The caption without the mark of unsaved edits.
    const QString &Caption() const { return BaseCaption; }

signals:
    // An open of COM`port` from the Port menu, the settings or the start
    // has ended, on the line thread, with this outcome.
    void PortOpened(int port, bool opened);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The window's actions: each menu item with its caption, shortcut and
    // handler, the button below the pages that does the same, and when the
    // item may run.
    QList<WindowAction> Actions();
    // The pages show the configuration anew.
    void ShowPages();

    void ComMenuItemClick(int port) { m_ports->Choose(port); }
    void ShowSkinMenuClick(bool checked);
    void PortDevicesMenuItemClick() { m_ports->EditPortDevices(); }
    void FindQvr1MenuItemClick() { m_ports->FindQvr1(*m_transfers); }
    void FormCloseQuery(bool &canClose);
    void Help1Click();
    void HelpAboutItemClick();
    void OverviewMenuItemClick();

    // The pages show a configuration that came from the mixer: one step of
    // the Edit menu's, named `step`.
    void ShowConfigFromMixer(const QString &step);
    // After File Open, Open Recent and Open Backup: one step, and a backup
    // offered to go back to the mixer.
    void FileOpened(const QString &path);
    // A send from the table of transfer kinds, of the pages as they are now.
    void SendKind(Transfers::Kind kind, int position = 0, TransferController::Then then = {})
    {
        m_transfers->Send(kind, m_config, m_mixer, *m_view, position, std::move(then));
    }
    // A line that went, another port or one that is back: whatever is on it
    // may be another mixer.
    void LineChanged(MixerMemory::Forgot why);

    std::unique_ptr<Ui::TLogoAppForm> m_ui;
    // The controllers the window is made of; before anything that may
    // send the window an event while it is made.
    WindowMessages *m_messages = nullptr;
    WindowGeometry *m_geometry = nullptr;
    MixerStateView *m_view = nullptr;
    FileController *m_files = nullptr;
    PortController *m_ports = nullptr;
    TransferController *m_transfers = nullptr;
    MixerReads *m_reads = nullptr;
    SendChangesController *m_changes = nullptr;
    WindowSettings *m_settings = nullptr;
    LiveControls *m_liveControls = nullptr;
    MixerMenu *m_mixerMenu = nullptr;
    EditController *m_edits = nullptr;
    FileComparison *m_fileComparison = nullptr;
    DeviceConfig m_config;
    EditorState m_state;
    MixerState m_mixer;
    WindowFiles m_fileTexts;
    QString BaseCaption;
    ConfigPages *m_pages;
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
    LiveMode *m_live = nullptr;
};
