#include "ScreenPlacement.h"

#include <algorithm>
#include <limits>

namespace ScreenPlacement {

namespace {

// How far apart two rectangles lie, squared; 0 where they meet.
qint64 DistanceSquared(const QRect &a, const QRect &b)
{
    const qint64 dx = std::max({qint64(b.left()) - a.right(), qint64(a.left()) - b.right(), qint64(0)});
    const qint64 dy = std::max({qint64(b.top()) - a.bottom(), qint64(a.top()) - b.bottom(), qint64(0)});
    return dx * dx + dy * dy;
}

// `from` moved as little as it must so that a length `length` starting
// there lies within [low, high]; `low` when it cannot fit.
int Within(int from, int length, int low, int high)
{
    if (length > high - low + 1)
        return low;
    return std::clamp(from, low, high - length + 1);
}

} // namespace

QPoint KeepTitleBarOnScreen(const QRect &frame, int titleHeight, const QList<QRect> &screens)
{
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), std::max(titleHeight, 1)));
    const int grab = std::min(GrabWidth, titleBar.width());
    const int half = (titleBar.height() + 1) / 2;
    const QRect *nearest = nullptr;
    qint64 nearestDistance = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        const QRect shown = titleBar.intersected(screen);
        if (shown.width() >= grab && shown.height() >= half)
            return frame.topLeft();
        if (const qint64 distance = DistanceSquared(titleBar, screen); distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &screen;
        }
    }
    if (!nearest)
        return frame.topLeft();
    return {Within(frame.left(), frame.width(), nearest->left(), nearest->right()),
            Within(frame.top(), frame.height(), nearest->top(), nearest->bottom())};
}

} // namespace ScreenPlacement
