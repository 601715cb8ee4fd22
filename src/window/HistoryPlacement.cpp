#include "HistoryPlacement.h"

#include <algorithm>

namespace quellmoor::window {

namespace {
enum class Side { Right, Left, Below, Above };

// The part of the screen on one side of the main window, the gap left out.
QRect roomOn(Side side, const QRect& main, const QRect& screen) {
    switch (side) {
    case Side::Right:
        return QRect(QPoint(main.right() + 1 + WindowGap, screen.top()), screen.bottomRight());
    case Side::Left:
        return QRect(screen.topLeft(), QPoint(main.left() - 1 - WindowGap, screen.bottom()));
    case Side::Below:
        return QRect(QPoint(screen.left(), main.bottom() + 1 + WindowGap), screen.bottomRight());
    case Side::Above:
        return QRect(screen.topLeft(), QPoint(screen.right(), main.top() - 1 - WindowGap));
    }
    return {};
}

// std::clamp with a range that may be empty: the low end wins.
int clampTo(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// Next to the main window on that side, lined up with its top or left edge where there is
// room.
QRect frameOn(Side side, const QRect& room, const QSize& size, const QRect& main) {
    const bool across = side == Side::Right || side == Side::Left;
    const int x = across ? (side == Side::Right ? room.left() : room.right() - size.width() + 1)
                         : clampTo(main.left(), room.left(), room.right() - size.width() + 1);
    const int y = across ? clampTo(main.top(), room.top(), room.bottom() - size.height() + 1)
                         : (side == Side::Below ? room.top() : room.bottom() - size.height() + 1);
    return QRect(QPoint(x, y), size);
}

QRect overlapping(const QRect& main, const QSize& preferred, const QRect& screen) {
    const QSize size = preferred.boundedTo(screen.size());
    const bool rightIsWider = screen.right() - main.right() >= main.left() - screen.left();
    const int x = rightIsWider ? screen.right() - size.width() + 1 : screen.left();
    const int y = clampTo(main.top(), screen.top(), screen.bottom() - size.height() + 1);
    return QRect(QPoint(x, y), size);
}
} // namespace

QRect placeBeside(const QRect& mainFrame, const QSize& preferred, const QSize& smallest,
                  const QRect& screen) {
    QRect best;
    for (Side side : {Side::Right, Side::Left, Side::Below, Side::Above}) {
        const QRect room = roomOn(side, mainFrame, screen);
        const QSize size = preferred.boundedTo(room.size());
        if (size.width() < smallest.width() || size.height() < smallest.height())
            continue;
        const QRect frame = frameOn(side, room, size, mainFrame);
        if (best.isNull() || frame.width() * frame.height() > best.width() * best.height())
            best = frame;
    }
    return best.isNull() ? overlapping(mainFrame, preferred, screen) : best;
}

} // namespace quellmoor::window
