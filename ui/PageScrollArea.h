#pragma once

#include <QScrollArea>
#include <QSize>

// One configuration page that scrolls where the window is smaller than the
// page needs. It asks for the page's whole minimum size, so nothing scrolls
// while the screen has room for that, and no more than SetRoom allows, so a
// window on a small screen can shrink to fit it and the page scrolls.
class PageScrollArea final : public QScrollArea
{
public:
    // Takes over `page`.
    explicit PageScrollArea(QWidget *page, QWidget *parent = nullptr);

    // The largest minimum size to ask for; unbounded at first. False when
    // it was that already.
    bool SetRoom(const QSize &room);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The page's own minimum, whatever the room.
    QSize PageMinimum() const;

    QSize m_room;
};
