/*
 * Reads a configuration file into a local copy and lists where it differs from the pages, which
 * are held as const and stay untouched. Compare() picks the file and shows any failure, while
 * CompareWith() hands the failure to its caller. OfferSend() is separate: it asks about a backup
 * and returns the answer, and the sending is left to the caller.
 */
#include "FileComparison.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "Backups.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "TCompareDlg.h"
#include "WindowMessages.h"
#include "WindowTexts.h"

FileComparison::FileComparison(const DeviceConfig &pages, WindowMessages &messages, QWidget &window)
    : QObject(&window)
    , m_pages(pages)
    , m_messages(messages)
    , m_window(window)
{
}

void FileComparison::Compare()
{
    // The program's own dialog, as for every other file it opens.
    QFileDialog dialog(&m_window);
    dialog.setObjectName(QStringLiteral("CompareFileDialog"));
    dialog.setWindowTitle(QStringLiteral("Compare With File"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(WindowTexts::ConfigFileFilter());
    // What the pages are most often held against: what a mixer held.
    const QString folder = Backups::Folder();
    // Creates the folder when it is not there yet, so that the dialog can start in it; an existing
    // folder is no error.
    QDir().mkpath(folder);
    dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const Result compared = CompareWith(dialog.selectedFiles().constFirst());
    if (!compared.Ok)
        m_messages.ShowError(compared.Message);
}

Result FileComparison::CompareWith(const QString &path)
{
    DeviceConfig file;
    // A refused file returns here, before any window is shown, and the caller has the message to
    // report.
    const Result opened = OpenConfigFile(path, file);
    if (!opened.Ok)
        return opened;
    // The file once, in the title; the lines name the sides "pages" and
    // "file", as qvr1ctl names its "file" and "mixer".
    const QString name = QFileInfo(path).fileName();
    const QStringList lines = ConfigReport::FileDiffLines(m_pages, file);
    // One line stands for one setting: 0 lines give the sentence of agreement, 1 gives "in 1
    // setting:" and 3 give "in 3 settings:".
    const qsizetype count = lines.size();
    const QString settings = count == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(count);
    const QString summary = count == 0 ? QStringLiteral("The file holds what the pages show.")
                                       : QStringLiteral("The file differs from the pages in %1:").arg(settings);
    TCompareDlg compare(&m_window);
    compare.setWindowTitle(QStringLiteral("Compare With File - %1").arg(name));
    compare.SetMixerWays(false);
    compare.SetComparison(summary, lines);
    compare.exec();
    // Success means the file was read and the comparison shown, whether or not there were
    // differences.
    return Result::Success();
}

bool FileComparison::OfferSend(const QString &path)
{
    const QFileInfo file(path);
    // Decided by the file's name alone. For an ordinary file the answer is false with no question
    // asked.
    if (!Backups::IsBackupName(file.fileName()))
        return false;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Backup"),
                    QStringLiteral("%1 is a backup of what a QVR-1 held when it was read.\n"
                                   "Send it to the mixer as a whole?")
                        .arg(file.fileName()),
                    QMessageBox::NoButton, &m_window);
    box.setObjectName(QStringLiteral("SendBackupBox"));
    QPushButton *send = box.addButton(QStringLiteral("Send to Mixer"), QMessageBox::AcceptRole);
    QPushButton *notNow = box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    // It writes over what the mixer holds: only a click sends it.
    box.setDefaultButton(notNow);
    // Escape or closing the box counts as Not Now, so the comparison below is false for them.
    box.setEscapeButton(notNow);
    box.exec();
    return box.clickedButton() == send;
}
