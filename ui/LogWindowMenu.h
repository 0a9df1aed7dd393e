#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

// The View menu's two log window items, "Log Window" and "Log Window On
// Top": each shows the log in its own style or hides it, and the check marks
// say which of them showed it. The log has no close button, so these items
// are the only way to show and hide it.
//
// Connect each item's `triggered` to its click handler, nothing more. The
// items are made checkable here and their check marks are set from the
// state kept here, so it does not matter whether the action toggled itself
// before the handler runs.
class LogWindowMenu : public QObject
{
    Q_OBJECT

public:
    LogWindowMenu(QAction *logWindowMenuItem, QAction *logWindowOnTopMenuItem, QWidget *logWindow, QWidget *mainWindow,
                  QObject *parent = nullptr);

public slots:
    void LogWindowMenuItemClick();
    void LogWindowOnTopMenuItemClick();

private:
    void Toggle(bool onTop);
    void BringBackOnScreen();
    void ShowChecks();

    QPointer<QAction> m_logWindowMenuItem;
    QPointer<QAction> m_logWindowOnTopMenuItem;
    QPointer<QWidget> m_logWindow;
    QPointer<QWidget> m_mainWindow;
    bool m_logWindowChecked = false;
    bool m_logWindowOnTopChecked = false;
    bool m_inToggle = false;
};
