#pragma once

#include <functional>
#include <memory>

#include <QByteArrayList>
#include <QMainWindow>
#include <QString>

#include "DeviceConfig.h"
#include "Result.h"

class CommandChannel;
class ConfigPages;
class LineWorker;
class LogWindowMenu;
class QAction;
class QActionGroup;
class TAboutBox;
class TCloseDlg;
class THelpForm;
class TLogDlog;
class TSendDlg;
class TransferDialog;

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

    explicit TLogoAppForm(QWidget *parent = nullptr);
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ComMenuItemClick(int port);
    void ShowSkinMenuClick(bool checked);
    void PortDevicesMenuItemClick();
    void EditAction(const char *slot);
    void FormCloseQuery(bool &canClose);
    void Help1Click();
    void HelpAboutItemClick();

    // Runs a transfer on the line worker with the progress dialog; false when
    // it did not complete. A failure other than the user's Cancel is shown.
    using Job = std::function<Result(CommandChannel &)>;
    bool RunTransfer(const QString &title, const Job &job, int totalCommands, qint64 estimatedMs);
    bool RunPlannedTransfer(const QString &title, const Job &job);
    void ShowError(const QString &message);
    bool Ask(const QString &question, bool withCancel = false);
    // Picks a file through the program's own file dialog; empty when cancelled.
    QString PickFile(const char *dialogName, bool save, const QString &filter, const QString &defaultSuffix,
                     const QString &preset);
    bool SaveConfigTo(const QString &path);

    void CheckPortItem(int port);
    bool OpenPort(int port);
    static void ApplySkin(bool on);
    void PlaceOnFirstScreen();

    std::unique_ptr<Ui::TLogoAppForm> m_ui;
    DeviceConfig m_config;
    EditorState m_state;
    ConfigPages *m_pages;
    QActionGroup *m_portItems;
    // The one thread that holds the port and talks to the mixer.
    LineWorker *m_worker;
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
};
