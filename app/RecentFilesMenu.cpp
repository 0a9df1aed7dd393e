/*
 * Keeps a short list of file paths in the settings store and shows it as numbered menu items. The
 * store holds the list between calls: Files reads it afresh each time and Store writes it back, so
 * no second copy has to be kept in step. Add and Clear change the store first and then call
 * Rebuild, which reads it again, drops paths that are no longer files and replaces the menu's
 * items.
 */
#include "RecentFilesMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include "SettingValue.h"
#include "SettingsStore.h"

namespace {

const SettingValue<QStringList> RecentFilesKey(QStringLiteral("RecentFiles"));

} // namespace

RecentFilesMenu::RecentFilesMenu(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
{
    connect(menu, &QMenu::aboutToShow, this, &RecentFilesMenu::Rebuild);
    Rebuild();
}

QStringList RecentFilesMenu::Files() const
{
    QStringList files;
    // Whatever the store holds that is not a list of paths counts as none.
    for (const QString &file : RecentFilesKey.Read(SettingsStore()).value_or(QStringList())) {
        if (!file.isEmpty() && files.size() < MaxFiles)
            files << file;
    }
    return files;
}

void RecentFilesMenu::Store(const QStringList &files)
{
    QSettings settings = SettingsStore();
    RecentFilesKey.Write(settings, files);
    settings.sync();
}

void RecentFilesMenu::Add(const QString &path)
{
    const QFileInfo added(path);
    QStringList files{added.absoluteFilePath()};
    for (const QString &file : Files()) {
        // The same file under another spelling of its path counts once.
        if (QFileInfo(file) != added && files.size() < MaxFiles)
            files << file;
    }
    Store(files);
    Rebuild();
}

void RecentFilesMenu::Rebuild()
{
    if (!m_menu)
        return;
    const QStringList stored = Files();
    QStringList files;
    for (const QString &file : stored) {
        if (QFileInfo(file).isFile())
            files << file;
    }
    // This runs each time the menu opens, so the store is written only when a path dropped out.
    if (files != stored)
        Store(files);

    // Later: the item that asked for this may be the one being replaced.
    for (QAction *old : m_menu->actions()) {
        m_menu->removeAction(old);
        old->deleteLater();
    }
    int n = 0;
    for (const QString &file : std::as_const(files)) {
        // A lone & would be taken as a shortcut mark: "R&D.cfg" becomes "R&&D.cfg" and shows one
        // &.
        const QString shown = QDir::toNativeSeparators(file).replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The path goes in last, so a %1 in a file name stays as it is.
        QAction *item = m_menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(shown));
        item->setStatusTip(QDir::toNativeSeparators(file));
        connect(item, &QAction::triggered, this, [this, file] { emit OpenRequested(file); });
    }
    if (files.isEmpty())
        m_menu->addAction(tr("No recent files"))->setEnabled(false);
    m_menu->addSeparator();
    QAction *clear = m_menu->addAction(tr("&Clear"));
    clear->setObjectName(QStringLiteral("FileOpenRecentClearItem"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        Store(QStringList());
        Rebuild();
    });
}
