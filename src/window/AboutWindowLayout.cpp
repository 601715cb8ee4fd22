#include "AboutWindowLayout.h"

#include <algorithm>

namespace quellmoor::window {

namespace AboutWindowLayout {

QSize clientSizeInPixels(double twipsPerPixel) {
    return MainWindowLayout::toPixels({0, 0, ClientWidthTwips, ClientHeightTwips}, twipsPerPixel)
        .size();
}

QPoint firstClientPosition(const QRect& screen, const QRect& available, QSize clientSize,
                           const QMargins& frame, double twipsPerPixel) {
    const QPoint wanted =
        screen.topLeft() + QPoint(MainWindowLayout::twipsToPixels(FirstLeftTwips, twipsPerPixel),
                                  MainWindowLayout::twipsToPixels(FirstTopTwips, twipsPerPixel));
    // The same rectangle, frame included, as the window manager will draw it.
    const QRect window = QRect(wanted, clientSize).marginsAdded(frame);
    // Pull back from the right and bottom edges first, then from the left and top ones, so
    // that on a screen too small for the window its top-left corner wins.
    int left = std::min(window.left(), available.right() + 1 - window.width());
    int top = std::min(window.top(), available.bottom() + 1 - window.height());
    left = std::max(left, available.left());
    top = std::max(top, available.top());
    return QPoint(left + frame.left(), top + frame.top());
}

} // namespace AboutWindowLayout

} // namespace quellmoor::window
