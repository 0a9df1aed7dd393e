#pragma once

#include <functional>

#include <QByteArrayList>
#include <QObject>
#include <QString>

class QMenu;
class QStatusBar;
class QWidget;
class RecentFilesMenu;
class StatusLabel;
class WindowMessages;
struct DeviceConfig;
struct EditorState;

// The window's texts about its files: the file Save writes to, the file
// Export writes to, and the lines of the configuration file last opened.
struct WindowFiles
{
    QString ConfigFileName;
    QString ExportFileName;
    QByteArrayList ConfigLines;
};

// The File menu's work: opening, saving and exporting the configuration,
// Open Recent, the backups' folder, and the file's name in the status bar.
// The file names stay the window's (WindowFiles).
class FileController final : public QObject
{
    Q_OBJECT

public:
    // What of the window the File menu uses.
    struct Window
    {
        // The file dialogs' parent, and the status bar's file name's.
        QWidget &Widget;
        DeviceConfig &Config;
        EditorState &State;
        WindowFiles &Files;
        WindowMessages &Messages;
        QMenu &RecentMenu;
        QStatusBar &Bar;
        // The pages show the configuration anew (File Open, a backup).
        std::function<void()> ShowPages;
        // The window's defaults, unmodified (File New).
        std::function<void()> ResetToDefaults;
        std::function<void()> ClearModified;
    };

    FileController(const Window &window, QObject *parent);

    // Asked before the pages are replaced while they hold unsaved edits.
    bool ConfirmReplaceConfig();
    void New();
    void Open();
    void OpenRecent(const QString &path);
    void OpenBackup();
    void Save();
    void SaveAs();
    void Export();
    void ExportAs();
    bool ExportCommands();

    // The Open dialog's file name, kept between runs as "Path".
    QString OpenPath() const { return m_openPath; }
    void SetOpenPath(const QString &path) { m_openPath = path; }

signals:
    // The pages show the file at `path` (File Open, Open Recent, a backup),
    // or the defaults of File New.
    void Opened(const QString &path);
    void Renewed();

private:
    // Picks a file through the program's own file dialog; empty when cancelled.
    QString PickFile(const char *dialogName, bool save, const QString &filter, const QString &defaultSuffix,
                     const QString &preset, const QString &folder = QString());
    // A path to write to, asked for, starting in `folder` when given; empty
    // when cancelled or not to be written over.
    QString PickTarget(const char *dialogName, const QString &filter, const QString &folder = QString());
    // Replaces the configuration with the file's; false, said, when refused.
    bool OpenConfigFrom(const QString &path);
    bool SaveConfigTo(const QString &path);
    void OpenConfig(const QString &path);
    void SetConfigFileName(const QString &path);
    void ShowFileName();

    Window m_window;
    WindowMessages &m_messages;
    QStatusBar &m_bar;
    StatusLabel *m_fileStatus;
    RecentFilesMenu *m_recent;
    QString m_openPath;
};
