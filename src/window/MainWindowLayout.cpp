/*
 * Turns the layout's twip measurements into pixels: the screen's resolution gives one ratio, and
 * rectangles, client size and divider all go through the same rounding.
 */
#include "MainWindowLayout.h"

#include <cmath>

namespace quellmoor::window {

namespace MainWindowLayout {

double twipsPerPixelAt(double logicalDpi) {
    // NaN fails this comparison too, so it takes the fallback just as zero and negative values do.
    const double dpi = logicalDpi > 0.0 ? logicalDpi : FallbackDpi;
    return TwipsPerInch / dpi;
}

int twipsToPixels(int twips, double twipsPerPixel) {
    Q_ASSERT(twipsPerPixel > 0.0);
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

QRect toPixels(const TwipRect& twips, double twipsPerPixel) {
    const int left = twipsToPixels(twips.left, twipsPerPixel);
    const int top = twipsToPixels(twips.top, twipsPerPixel);
    const int right = twipsToPixels(twips.left + twips.width, twipsPerPixel);
    const int bottom = twipsToPixels(twips.top + twips.height, twipsPerPixel);
    return QRect(left, top, right - left, bottom - top);
}

QSize clientSizeInPixels(double twipsPerPixel) {
    return toPixels({0, 0, ClientWidthTwips, ClientHeightTwips}, twipsPerPixel).size();
}

QRect line1InPixels(double twipsPerPixel) {
    const int top = twipsToPixels(Line1Top, twipsPerPixel);
    const int bottom = twipsToPixels(Line1Bottom, twipsPerPixel);
    // At 15 twips a pixel this gives x 160, top 16 and height 96, stopping before row 112.
    return QRect(twipsToPixels(Line1X, twipsPerPixel), top, 1, bottom - top);
}

} // namespace MainWindowLayout

} // namespace quellmoor::window
