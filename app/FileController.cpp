/*
 * Carries out the File menu on the window's own configuration, state and file names, reached
 * through the references and callbacks in Window. Opening goes from the question about unsaved
 * edits to a path, then to OpenConfigFrom(), which replaces the configuration only after the whole
 * file was read. Saving and exporting each remember a file of their own and ask for one while that
 * name is empty. Failures are shown here through WindowMessages, and Opened() or Renewed() is sent
 * after the pages have been brought up to date.
 */
#include "FileController.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>

#include "Backups.h"
#include "CommandExport.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "RecentFilesMenu.h"
#include "StatusLabel.h"
#include "WindowMessages.h"
#include "WindowTexts.h"

// The Window struct is copied, but its references are not: what they refer to has to outlive this
// controller.
FileController::FileController(const Window &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_messages(window.Messages)
    , m_bar(window.Bar)
    , m_fileStatus(new StatusLabel(QStringLiteral("FileStatusLabel"), &window.Widget))
    , m_recent(new RecentFilesMenu(&window.RecentMenu, this))
{
    // A permanent widget is not covered by showMessage(), so the file name stays in view while
    // SaveConfigTo() reports shortened names.
    m_bar.addPermanentWidget(m_fileStatus);
    m_fileStatus->SetMostShare(0.12);
    ShowFileName();
    connect(m_recent, &RecentFilesMenu::OpenRequested, this, &FileController::OpenRecent);
}

QString FileController::PickFile(const char *dialogName, bool save, const QString &filter, const QString &defaultSuffix,
                                 const QString &preset, const QString &folder)
{
    // The program's own dialog, so the skin reaches it as it does every
    // other window of the program.
    QFileDialog dialog(&m_window.Widget);
    dialog.setObjectName(QLatin1String(dialogName));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Overwriting is asked by the program itself, in its own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(filter);
    // Added by the dialog to a typed name that has no suffix. PickTarget() passes an empty one, so
    // there the name is taken as typed.
    dialog.setDefaultSuffix(defaultSuffix);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    // After setDirectory(), because a preset with a full path moves the dialog to its own folder.
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString FileController::PickTarget(const char *dialogName, const QString &filter, const QString &folder)
{
    const QString path = PickFile(dialogName, true, filter, QString(), QString(), folder);
    if (path.isEmpty())
        return QString();
    // A "no" here ends the whole action, the same as a cancelled dialog; the dialog does not open
    // again.
    if (QFileInfo::exists(path) && !m_messages.Ask(WindowTexts::OverwriteQuestion(path), true))
        return QString();
    return path;
}

// True when there is nothing to lose or the user agrees. Callers ask before they pick or read a
// file, so a refusal leaves all as it was.
bool FileController::ConfirmReplaceConfig()
{
    if (!m_window.State.Modified)
        return true;
    return m_messages.Ask(QStringLiteral("Ok to overwrite current config"));
}

void FileController::New()
{
    if (!ConfirmReplaceConfig())
        return;
    // The lines belong to the file opened last, which the defaults no longer come from.
    m_window.Files.ConfigLines.clear();
    m_window.ResetToDefaults();
    emit Renewed();
}

void FileController::Open()
{
    if (!ConfirmReplaceConfig())
        return;
    const QString path =
        PickFile("OpenDialog", false, WindowTexts::ConfigFileFilter(), QStringLiteral("txt"), m_openPath);
    if (path.isEmpty())
        return;
    OpenConfig(path);
}

void FileController::OpenRecent(const QString &path)
{
    if (!ConfirmReplaceConfig())
        return;
    OpenConfig(path);
}

void FileController::OpenConfig(const QString &path)
{
    // Remembered before the file is read, so the next Open dialog starts from it even when it was
    // refused. The file name and the recent list change only after success.
    m_openPath = path;
    if (!OpenConfigFrom(path))
        return;
    SetConfigFileName(path);
    m_recent->Add(path);
    emit Opened(path);
}

void FileController::OpenBackup()
{
    if (!ConfirmReplaceConfig())
        return;
    // The backups' folder is used for this dialog alone: m_openPath is left as it is, and the next
    // Open starts where the user last opened a file.
    const QString folder = Backups::Folder();
    QDir().mkpath(folder);
    const QString path =
        PickFile("OpenDialog", false, WindowTexts::ConfigFileFilter(), QStringLiteral("txt"), QString(), folder);
    if (path.isEmpty())
        return;
    // Without its file name: a Save must not write over the record of a read.
    if (!OpenConfigFrom(path))
        return;
    // The empty name sends the next Save to SaveAs(). The backup is not put in the recent list
    // either.
    SetConfigFileName(QString());
    emit Opened(path);
}

bool FileController::OpenConfigFrom(const QString &path)
{
    m_window.Files.ConfigLines.clear();
    // Read into locals first, so that a file which fails halfway cannot leave a half-filled
    // configuration on the pages.
    DeviceConfig loaded;
    QByteArrayList lines;
    const Result opened = OpenConfigFile(path, loaded, &lines);
    if (!opened.Ok) {
        // A file that is refused leaves the configuration, and the file name
        // a later Save writes to, as they were.
        m_messages.ShowError(opened.Message);
        return false;
    }
    m_window.Files.ConfigLines = lines;
    m_window.Config = loaded;
    // Back to the first output and input before the pages are drawn, since ShowPages() is what
    // brings the new selection into view.
    m_window.State.SelectedOutput = 0;
    m_window.State.SelectedInput = 0;
    m_window.ShowPages();
    // After ShowPages(), so that a modified mark set while the pages were being filled does not
    // remain.
    m_window.ClearModified();
    return true;
}

bool FileController::SaveConfigTo(const QString &path)
{
    const Result saved = SaveConfigFile(path, m_window.Config);
    if (!saved.Ok) {
        m_messages.ShowError(saved.Message);
        return false;
    }
    // Reached only when the file was written. After a failed save the edits still count as
    // unsaved, and New and Open go on asking.
    m_window.ClearModified();
    m_recent->Add(path);
    // The pages keep a name from the mixer whole; the file holds 16 characters.
    const QString cut = NamesCutMessage(NamesCutBySave(m_window.Config));
    if (!cut.isEmpty())
        m_bar.showMessage(cut);
    return true;
}

void FileController::SetConfigFileName(const QString &path)
{
    m_window.Files.ConfigFileName = path;
    ShowFileName();
}

void FileController::ShowFileName()
{
    // File New keeps the file name, and so does the status bar: Save still
    // writes there.
    const QString &name = m_window.Files.ConfigFileName;
    if (name.isEmpty()) {
        m_fileStatus->setText(QStringLiteral("no file"));
        m_fileStatus->setToolTip(QString());
        return;
    }
    // For /home/setup.qvx the bar shows "setup.qvx" and the tool tip the full path, with the
    // platform's separators.
    m_fileStatus->setText(QFileInfo(name).fileName());
    m_fileStatus->setToolTip(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
}

void FileController::Save()
{
    if (m_window.Files.ConfigFileName.isEmpty()) {
        SaveAs();
        return;
    }
    SaveConfigTo(m_window.Files.ConfigFileName);
}

void FileController::SaveAs()
{
    const QString path = PickTarget("SaveDialog", WindowTexts::ConfigFileFilter());
    if (path.isEmpty())
        return;
    SetConfigFileName(path);
    SaveConfigTo(m_window.Files.ConfigFileName);
}

// Writes to the remembered export file without asking, so ExportFileName has to be set first;
// Export() and ExportAs() see to that. The result is for callers that need to know whether it
// worked.
bool FileController::ExportCommands()
{
    const Result exported = CommandExport::ExportCommands(m_window.Config, m_window.Files.ExportFileName);
    if (!exported.Ok)
        m_messages.ShowError(exported.Message);
    return exported.Ok;
}

void FileController::Export()
{
    // Only the first export asks for a file. Later ones write over the same file with no question
    // until ExportAs() picks another.
    if (m_window.Files.ExportFileName.isEmpty()) {
        ExportAs();
        return;
    }
    ExportCommands();
}

void FileController::ExportAs()
{
    // Beside the configuration it is made of.
    const QString path = PickTarget(
        "ExportDialog", QStringLiteral("QVR Exported Text (*.txt)"),
        m_window.Files.ConfigFileName.isEmpty() ? QString() : QFileInfo(m_window.Files.ConfigFileName).absolutePath());
    // Cancelling keeps the earlier export file, so a later Export() still goes there.
    if (path.isEmpty())
        return;
    m_window.Files.ExportFileName = path;
    ExportCommands();
}
