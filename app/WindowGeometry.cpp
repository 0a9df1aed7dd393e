#include "WindowGeometry.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "ConfigPages.h"
#include "ScreenPlacement.h"

WindowGeometry::WindowGeometry(const Window &window, QObject *parent)
    : QObject(parent)
    , m_window(window.Widget)
    , m_pages(window.Pages)
    , m_mainLayout(window.MainLayout)
    , m_buttonStrip(window.ButtonStrip)
    , m_secondRow(window.SecondRow)
{
    m_settling.setInterval(SettlingLookMs);
    connect(&m_settling, &QTimer::timeout, this, &WindowGeometry::PutFrameWhereChosen);
}

QScreen *WindowGeometry::FirstScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? QGuiApplication::primaryScreen() : screens.first();
}

void WindowGeometry::ApplySkin(bool on)
{
    QString sheet;
    if (on) {
        QFile file(QStringLiteral(":/qvr1config/skin.qss"));
        if (file.open(QIODevice::ReadOnly))
            sheet = QString::fromUtf8(file.readAll());
    }
    // Set on the application, so every window and dialog of the program,
    // the standard ones included, takes it. Setting the same sheet again
    // would only polish every widget of the program once more.
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);
}

void WindowGeometry::PlaceOnFirstScreen()
{
    // The look decides how much room the controls need, so the size is
    // taken once the look is applied.
    m_window.ensurePolished();
    m_pages.Relayout();
    m_window.layout()->activate();
    FitToScreen();
    m_window.layout()->activate();
    const QSize client(ClientWidth, ClientHeight);
    const int chrome = m_window.menuBar()->sizeHint().height() + m_window.statusBar()->sizeHint().height();
    QSize start = QSize(client.width(), client.height() + chrome).expandedTo(m_window.sizeHint());
    const QScreen *screen = FirstScreen();
    if (!screen) {
        m_window.resize(start);
        return;
    }
    // No larger than the screen shows; the pages scroll in what is left.
    const QSize frame = Frame();
    m_window.resize(start.boundedTo(screen->availableGeometry().size() - frame).expandedTo(m_window.minimumSize()));
    const QRect area = screen->geometry();
    const QSize outer = m_window.frameGeometry().size();
    m_window.move(area.width() / 2 - outer.width() / 2, area.height() / 2 - outer.height() / 2);
}

void WindowGeometry::KeepFrameOnScreen()
{
    const QScreen *screen = FirstScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    if (m_window.frameGeometry().width() >= area.width())
        m_window.move(0, m_window.y());
    if (m_window.frameGeometry().height() >= area.height())
        m_window.move(m_window.x(), 0);
    // A place kept from a run on other screens may be on none of these.
    QList<QRect> screens;
    for (const QScreen *each : QGuiApplication::screens())
        screens << each->geometry();
    // Before the window is first shown its frame is not known yet.
    const int titleHeight = std::max(m_window.geometry().top() - m_window.frameGeometry().top(),
                                     m_window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    m_window.move(ScreenPlacement::KeepTitleBarOnScreen(m_window.frameGeometry(), titleHeight, screens));
}

QSize WindowGeometry::Frame() const
{
    // Until the window manager has framed the window its frame has no size:
    // room is kept for a title bar all the same, or a window as tall as the
    // screen would have its title bar above the screen's top.
    const QSize frame = m_window.frameGeometry().size() - m_window.size();
    if (!frame.isNull())
        return frame;
    return QSize(0, m_window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

void WindowGeometry::FitToScreen()
{
    // What the window needs besides the pages leaves them the rest, and they
    // scroll in it where they need more.
    const QScreen *screen = FirstScreen();
    if (!screen)
        return;
    const QSize room = m_screenRoom.isValid() ? m_screenRoom : screen->availableGeometry().size();
    const QSize frame = Frame();
    ArrangeButtonStrip((room - frame).width());
    const QSize besidePages = m_window.minimumSizeHint() - m_pages.PagesAskFor();
    m_pages.SetPageRoom((room - frame - besidePages).expandedTo(QSize(0, 0)));
}

void WindowGeometry::ArrangeButtonStrip(int roomWidth)
{
    const QList<QWidget *> &moved = m_secondRow;
    QHBoxLayout *first = &m_buttonStrip;
    int oneRow = first->contentsMargins().left() + first->contentsMargins().right();
    for (int i = 0; i < first->count(); ++i) {
        if (QWidget *w = first->itemAt(i)->widget())
            oneRow += w->minimumSizeHint().width() + first->spacing();
    }
    if (m_secondStrip) {
        for (QWidget *w : moved)
            oneRow += w->minimumSizeHint().width() + first->spacing();
    }
    const QMargins margins = m_mainLayout.contentsMargins();
    const bool split = oneRow + margins.left() + margins.right() > roomWidth;
    if (split == (m_secondStrip != nullptr))
        return;
    if (split) {
        m_secondStrip = new QHBoxLayout;
        m_secondStrip->setSpacing(first->spacing());
        m_secondStrip->addStretch(1);
        for (QWidget *w : moved) {
            first->removeWidget(w);
            m_secondStrip->addWidget(w);
        }
        m_secondStrip->addStretch(1);
        m_mainLayout.insertLayout(m_mainLayout.indexOf(first) + 1, m_secondStrip);
    } else {
        // Back in their places, before the right-hand spacer.
        for (QWidget *w : moved) {
            m_secondStrip->removeWidget(w);
            first->insertWidget(first->count() - 1, w);
        }
        m_mainLayout.removeItem(m_secondStrip);
        delete m_secondStrip;
        m_secondStrip = nullptr;
    }
}

void WindowGeometry::KeepStartOnScreen()
{
    // The frame around the window is known once it is shown, and a stored
    // look may have made the window larger since it was placed. The place
    // stays as it was chosen; the window takes no more than the screen has
    // right of and below it.
    const QScreen *screen = FirstScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Where the frame's corner ends up: at the place chosen for it, which
    // some platforms give the window itself until they know the frame.
    const QRect frame = m_window.frameGeometry();
    const QRect inner = m_window.geometry();
    const QPoint corner(qMax(frame.left(), inner.left()), qMax(frame.top(), inner.top()));
    m_chosen = corner;
    m_shown.start();
    // The window manager tells the frame's size without moving the window,
    // so there is no event to wait for: looked at until it is framed.
    m_settling.start();
    const QPoint from(qBound(area.left(), corner.x(), area.right()), qBound(area.top(), corner.y(), area.bottom()));
    m_screenRoom = QRect(from, area.bottomRight()).size();
    FitToScreen();
    m_window.layout()->activate();
    const QSize room = m_screenRoom - Frame();
    if (m_window.size().boundedTo(room) != m_window.size())
        m_window.resize(m_window.size().boundedTo(room).expandedTo(m_window.minimumSize()));
    // A size set on the window since it was made (this one, or its layout's
    // minimum once the look changed) makes the platform take the place for
    // the client area's; the place chosen is the frame's, as the window
    // manager is to be told before it first puts the window.
    if (QWindow *handle = m_window.windowHandle())
        handle->setFramePosition(m_chosen);
}

void WindowGeometry::WindowEvent(const QEvent &event)
{
    // Whatever changed what the pages need (the look, the controls shown),
    // the window's minimum must still fit on the screen.
    if (event.type() == QEvent::LayoutRequest)
        FitToScreen();
    if (event.type() == QEvent::Show && !m_startFitted) {
        m_startFitted = true;
        KeepStartOnScreen();
    }
    if ((event.type() == QEvent::Move || event.type() == QEvent::Resize) && m_startFitted && !m_titleBarChecked)
        KeepTitleBarBelowTop();
}

void WindowGeometry::PutFrameWhereChosen()
{
    // The place chosen (stored, or centred) is the frame's. A window whose
    // look was changed before it was first shown may be framed with its
    // client area there instead, the frame above and left of it, after the
    // window manager has shown the frame there for a moment: while the
    // window is settling in, a client area at the chosen place puts the
    // frame where it was meant to be, once.
    if (m_shown.hasExpired(SettlingInMs)) {
        m_settling.stop();
        return;
    }
    const QRect frame = m_window.frameGeometry();
    if (frame != m_window.geometry() && frame.topLeft() != m_chosen && m_window.geometry().topLeft() == m_chosen) {
        m_settling.stop();
        m_window.move(m_chosen);
    }
}

void WindowGeometry::KeepTitleBarBelowTop()
{
    // The window manager frames the window after it is shown. A window as
    // tall as the screen may have been put with its client area at the
    // top, its title bar above the screen: once the frame is known, and
    // only the first time, the whole frame is moved down onto the screen.
    const QRect frame = m_window.frameGeometry();
    if (frame == m_window.geometry())
        return;
    m_titleBarChecked = true;
    const QScreen *screen = m_window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Only a window put with its client area at the screen's top: a stored
    // place above it is applied as it was kept. What the window manager
    // reports while it frames the window (the frame at the screen's corner
    // for a moment, on some) is no place the program chose: the place
    // chosen decides, and it keeps its left edge.
    if (m_chosen.y() <= area.top() && frame.top() < area.top() && m_window.geometry().top() <= area.top()
        && frame.height() <= area.height())
        m_window.move(m_chosen.x(), area.top());
}
