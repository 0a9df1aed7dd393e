#pragma once

#include <functional>
#include <memory>

#include <QByteArrayList>
#include <QMainWindow>
#include <QString>

#include "DeviceConfig.h"
#include "FileController.h"
#include "LineWorker.h"
#include "MixerMemory.h"
#include "MixerState.h"
#include "PortController.h"
#include "PortProbe.h"
#include "TransferController.h"
#include "Transfers.h"

class ConfigPages;
class EditController;
class FileComparison;
class LiveControls;
class LiveMode;
class LogWindowMenu;
class MixerMenu;
class MixerReads;
class MixerStateView;
class OverviewWindow;
class PortWatcher;
class TAboutBox;
class TCloseDlg;
class THelpForm;
class TLogDlog;
class TSendDlg;
class TransferDialog;
class WindowGeometry;
class WindowMessages;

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
    PortWatcher &Watcher() { return m_ports->Watcher(); }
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
    void SendKind(Transfers::Kind kind, int position = 0, TransferController::Then then = {});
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
    LiveControls *m_liveControls = nullptr;
    MixerMenu *m_mixerMenu = nullptr;
    EditController *m_edits = nullptr;
    FileComparison *m_fileComparison = nullptr;
    DeviceConfig m_config;
    EditorState m_state;
    MixerState m_mixer;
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
