/*
 * Wires window actions to their menu items and buttons in one pass. An item with a condition asks
 * it whenever a menu holding it opens and again when triggered.
 */
#include "WindowActions.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QMenu>

void ConnectActions(const QList<WindowAction> &actions, QObject *context)
{
    for (const WindowAction &action : actions) {
        QAction *item = action.Item;
        if (action.Caption)
            item->setText(QString::fromLatin1(action.Caption));
        if (action.Shortcut)
            item->setShortcut(QKeySequence(QString::fromLatin1(action.Shortcut)));
        // A setting the controllers follow through `toggled` runs nothing.
        if (!action.Handler)
            continue;
        // The lambda holds copies of both functions, so the list may go away after the call;
        // deleting `context` ends the connection.
        QObject::connect(item, &QAction::triggered, context,
                         [handler = action.Handler, enabled = action.Enabled](bool checked) {
                             if (!enabled || enabled())
                                 handler(checked);
                         });
        if (action.Button)
            QObject::connect(action.Button, &QAbstractButton::clicked, context, action.Handler);
        if (!action.Enabled)
            continue;
        // Looked up once: a menu that gets the item later does not refresh its state.
        for (QObject *shown : item->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(shown))
                QObject::connect(menu, &QMenu::aboutToShow, item,
                                 [item, enabled = action.Enabled] { item->setEnabled(enabled()); });
        }
    }
}
