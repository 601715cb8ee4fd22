/*
 * Turns the twips of the layout tables into pixels at a given dpi. Rectangles and the divider are
 * converted edge by edge through twipsToPixels(), which shares its fallback for an unusable dpi
 * with the font height. A label's twips count from its frame, so inClientArea() has to come before
 * toPixels() where client pixels are wanted.
 */
#include "WindowLayout.h"

#include <algorithm>
#include <cmath>

namespace quellmoor::window_win32::WindowLayout {

namespace {
int usable(int dpi) {
    return dpi > 0 ? dpi : FallbackDpi;
}

const Control* controlNamed(std::string_view name) {
    const auto found =
        std::find_if(Controls.begin(), Controls.end(),
                     [name](const Control& control) { return control.name == name; });
    return found == Controls.end() ? nullptr : &*found;
}
} // namespace

int twipsToPixels(int twips, int dpi) {
    // At 96 dpi, 720 twips give 720 * 96 / 1440 = 48 pixels. Multiplying as double keeps the
    // product from overflowing an int.
    return static_cast<int>(std::lround(double(twips) * usable(dpi) / TwipsPerInch));
}

PixelRect toPixels(const TwipRect& twips, int dpi) {
    const int left = twipsToPixels(twips.left, dpi);
    const int top = twipsToPixels(twips.top, dpi);
    const int right = twipsToPixels(twips.left + twips.width, dpi);
    const int bottom = twipsToPixels(twips.top + twips.height, dpi);
    return {left, top, right - left, bottom - top};
}

TwipRect inClientArea(const Control& control) {
    TwipRect placed = control.twips;
    // Only one level of frame is followed. No control has an empty name, so one without a
    // container keeps its place; lblTime lands at 240, 960.
    if (const Control* frame = controlNamed(control.container)) {
        placed.left += frame->twips.left;
        placed.top += frame->twips.top;
    }
    return placed;
}

PixelRect line1InPixels(int dpi) {
    const int top = twipsToPixels(Line1Top, dpi);
    const int bottom = twipsToPixels(Line1Bottom, dpi);
    return {twipsToPixels(Line1X, dpi), top, 1, bottom - top};
}

int fontHeightInPixels(int dpi) {
    // 7200 is 72 points to the inch, in hundredths: 825 * 96 / 7200 = 11, returned as -11.
    return -static_cast<int>(std::lround(double(FontCentipoints) * usable(dpi) / 7200.0));
}

namespace About {
PixelRect keptWithin(const PixelRect& wanted, const PixelRect& available) {
    // Pull back from the right and bottom edges first, then from the left and top ones, so
    // that on a screen too small for the window its top-left corner wins.
    int left = std::min(wanted.left, available.left + available.width - wanted.width);
    int top = std::min(wanted.top, available.top + available.height - wanted.height);
    left = std::max(left, available.left);
    top = std::max(top, available.top);
    return {left, top, wanted.width, wanted.height};
}
} // namespace About

} // namespace quellmoor::window_win32::WindowLayout
