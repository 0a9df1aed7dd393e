#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMenu;

// File > Open Recent: the configuration files opened or saved last, newest
// first, kept in the settings store as "RecentFiles". A file that is gone
// drops out when the menu opens; "Clear" forgets them all. Picking one asks
// the window to open it through OpenRequested; the window asks its own
// questions first, as File Open does.
class RecentFilesMenu final : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxFiles = 8;

    explicit RecentFilesMenu(QMenu *menu, QObject *parent = nullptr);

    // `path` was opened or saved: it goes to the top.
    void Add(const QString &path);
    QStringList Files() const;

signals:
    void OpenRequested(const QString &path);

private:
    static void Store(const QStringList &files);
    void Rebuild();

    QPointer<QMenu> m_menu;
};
