#include "PageScrollArea.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>

PageScrollArea::PageScrollArea(QWidget *parent)
    : QScrollArea(parent)
    , m_room(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    // What the pages need changes with the look (the skin) and with the
    // controls shown, and the window around them must hear of it: the pages
    // tell their parent, the viewport, which has no layout to pass it on.
    viewport()->installEventFilter(this);
}

void PageScrollArea::SetPages(QWidget *pages)
{
    setWidget(pages);
    pages->setAutoFillBackground(false);
    pages->installEventFilter(this);
}

bool PageScrollArea::SetRoom(const QSize &room)
{
    if (room == m_room)
        return false;
    m_room = room;
    updateGeometry();
    return true;
}

QSize PageScrollArea::PageMinimum() const
{
    return widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
}

QSize PageScrollArea::minimumSizeHint() const
{
    const QSize page = PageMinimum();
    // A side that scrolls takes its scroll bar from the other side.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool scrollsDown = page.height() > m_room.height();
    const bool scrollsAcross = page.width() + (scrollsDown ? bar : 0) > m_room.width();
    QSize needed(page.width() + (scrollsDown ? bar : 0), page.height() + (scrollsAcross ? bar : 0));
    return needed.boundedTo(m_room);
}

QSize PageScrollArea::sizeHint() const
{
    return widget()->sizeHint().expandedTo(PageMinimum());
}

bool PageScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == widget() || watched == viewport()) && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
