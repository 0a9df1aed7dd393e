#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Where a window whose place was kept from an earlier run may go: the
// screens of that run may be gone (a second monitor unplugged, a laptop
// away from its dock), and a window whose title bar is on no screen can be
// neither seen nor dragged back.
namespace ScreenPlacement {

// How much of the title bar's width must be on a screen to take hold of it.
inline constexpr int GrabWidth = 40;

// The top-left corner for the window's frame `frame`, whose title bar is
// the top `titleHeight` pixels of it, on the screens `screens` (their
// geometries, in the desktop's coordinates). A title bar of which at least
// GrabWidth pixels (or all of a narrower window) and half its height are on
// one screen stays where it is; otherwise the window goes onto the screen
// nearest to its title bar, as little as it must, whole where it fits and
// from the screen's top-left corner where it does not. With no screen the
// place stays.
QPoint KeepTitleBarOnScreen(const QRect &frame, int titleHeight, const QList<QRect> &screens);

} // namespace ScreenPlacement
