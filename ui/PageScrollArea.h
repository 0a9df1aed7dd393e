#pragma once

#include <QScrollArea>
#include <QSize>

// The configuration pages, scrolling where the window is smaller than they
// need. It asks for their whole minimum size, so nothing scrolls while the
// screen has room for that, and no more than SetRoom allows, so a window on
// a small screen can shrink to fit it and the pages scroll.
class PageScrollArea final : public QScrollArea
{
public:
    explicit PageScrollArea(QWidget *parent = nullptr);

    // Takes over `pages`, which keep the background they have.
    void SetPages(QWidget *pages);

    // The largest minimum size to ask for; unbounded at first. False when
    // it was that already.
    bool SetRoom(const QSize &room);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the pages need, whatever the room.
    QSize PageMinimum() const;

    QSize m_room;
};
