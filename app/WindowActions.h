#pragma once

#include <functional>

#include <QList>

class QAbstractButton;
class QAction;
class QObject;

// One of the window's actions: a menu item and, where there is one, the
// button that does the same, with what runs them.
struct WindowAction
{
    QAction *Item;
    // The item's caption with its mnemonic ("&Open"); null where a
    // controller names the item as it goes (Undo, Redo).
    const char *Caption;
    // "Ctrl+O", "F9"; null for none.
    const char *Shortcut;
    // The button that does the same, or null.
    QAbstractButton *Button;
    // What the item and the button do; `checked` is the new state of a
    // checkable one. Null for a setting that controllers follow through its
    // `toggled` (Verify After Send).
    std::function<void(bool checked)> Handler;
    // While false the item does nothing and shows disabled, looked at as
    // its menu opens and when it is triggered (a key may come with the menu
    // closed); null where the item is always there to use, or a controller
    // enables it as it goes.
    std::function<bool()> Enabled = {};
};

// Gives each item its caption and shortcut, and runs the handler on the
// item's `triggered` and the button's `clicked`, within `context`.
void ConnectActions(const QList<WindowAction> &actions, QObject *context);
