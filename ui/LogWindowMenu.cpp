#include "LogWindowMenu.h"

#include <QAction>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>

LogWindowMenu::LogWindowMenu(QAction *logWindowMenuItem, QAction *logWindowOnTopMenuItem, QWidget *logWindow,
                             QWidget *mainWindow, QObject *parent)
    : QObject(parent)
    , m_logWindowMenuItem(logWindowMenuItem)
    , m_logWindowOnTopMenuItem(logWindowOnTopMenuItem)
    , m_logWindow(logWindow)
    , m_mainWindow(mainWindow)
    , m_logWindowChecked(logWindowMenuItem && logWindowMenuItem->isChecked())
    , m_logWindowOnTopChecked(logWindowOnTopMenuItem && logWindowOnTopMenuItem->isChecked())
{
    for (QAction *item : {logWindowMenuItem, logWindowOnTopMenuItem}) {
        if (item)
            item->setCheckable(true);
    }
}

void LogWindowMenu::LogWindowMenuItemClick()
{
    Toggle(false);
}

void LogWindowMenu::LogWindowOnTopMenuItemClick()
{
    Toggle(true);
}

void LogWindowMenu::Toggle(bool onTop)
{
    // Setting the check marks emits `toggled`; a handler connected to that
    // instead of `triggered` must not come back in here.
    if (m_inToggle)
        return;
    const QScopedValueRollback guard(m_inToggle, true);

    bool &checked = onTop ? m_logWindowOnTopChecked : m_logWindowChecked;
    bool &otherChecked = onTop ? m_logWindowChecked : m_logWindowOnTopChecked;

    otherChecked = false;
    if (checked) {
        checked = false;
        if (m_logWindow)
            m_logWindow->hide();
        ShowChecks();
        return;
    }

    checked = true;
    ShowChecks();
    if (!m_logWindow)
        return;
    m_logWindow->hide();
    m_logWindow->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    BringBackOnScreen();
    m_logWindow->show();
}

// A log window left on a monitor that is gone, or moved off the edge, would
// be shown where nobody can see it; it comes back where a centred main
// window would stand.
void LogWindowMenu::BringBackOnScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    const QRect monitor = screens.constFirst()->geometry();
    const QSize logSize = m_logWindow->frameGeometry().size();
    const QSize mainSize = m_mainWindow ? m_mainWindow->frameGeometry().size() : QSize();

    int left = m_logWindow->x();
    int top = m_logWindow->y();
    if (left < 0 || monitor.width() - logSize.width() < left)
        left = monitor.width() / 2 - mainSize.width() / 2;
    if (top < 0 || monitor.height() - logSize.height() < top)
        top = monitor.height() / 2 - mainSize.height() / 2;
    if (left != m_logWindow->x() || top != m_logWindow->y())
        m_logWindow->move(left, top);
}

void LogWindowMenu::ShowChecks()
{
    if (m_logWindowMenuItem)
        m_logWindowMenuItem->setChecked(m_logWindowChecked);
    if (m_logWindowOnTopMenuItem)
        m_logWindowOnTopMenuItem->setChecked(m_logWindowOnTopChecked);
}
