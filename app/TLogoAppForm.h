#pragma once

#include <functional>
#include <memory>

#include <QByteArrayList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "DeviceConfig.h"
#include "LineWorker.h"
#include "Result.h"

class CommandChannel;
class ConfigPages;
class LogWindowMenu;
class QAction;
class QActionGroup;
class TAboutBox;
class TCloseDlg;
class THelpForm;
class TLogDlog;
class TSendDlg;
class TransferDialog;
struct TransferEnd;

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

    TLogDlog &Log() { return *m_log; }
    TransferDialog &Transfer() { return *m_transfer; }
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

    // The File menu.
    void FileNewItemClick();
    void FileOpenItemClick();
    void FileExportItemClick();
    void FileExportAsItemClick();
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    void FileExitItemClick();
    bool ConfirmReplaceConfig();
    bool ExportCommands();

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
    // on in `then` once it has ended. A failure other than the user's Cancel
    // is shown first. Nothing starts while another transfer runs.
    void RunTransfer(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs, Then then = {});
    // The same, with the commands and the time found by planning the
    // transfer first: a value that cannot be sent stops it before its first
    // command.
    void RunPlannedTransfer(const QString &title, const LineJob &job, Then then = {});
    // A send of the configuration as it is now: the line thread works on a
    // copy, so the pages stay free to change once the transfer is over.
    using ConfigTransfer = std::function<Result(CommandChannel &, const DeviceConfig &)>;
    void SendConfig(const QString &title, const ConfigTransfer &transfer, Then then = {});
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
                     const QString &preset);
    bool SaveConfigTo(const QString &path);

    void CheckPortItem(int port);
    // Opens COM`port` on the line thread; `done` hears whether it opened.
    void OpenPort(int port, std::function<void(bool opened)> done = {});
    static void ApplySkin(bool on);
    void PlaceOnFirstScreen();
    void FitToScreen();
    void KeepStartOnScreen();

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
    // The Open dialog's file name, kept between runs as "Path".
    QString m_openPath;
    QPointer<QMessageBox> m_errorLater;
    bool m_startFitted = false;
    // What of the screen the window may take, its frame included, once it
    // has been placed; before that the whole screen.
    QSize m_screenRoom;
};
