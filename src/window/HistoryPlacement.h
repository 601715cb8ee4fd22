#pragma once

#include <QRect>
#include <QSize>

namespace quellmoor::window {

// Where the History window goes, as frames on the screen's available area: beside the main
// window, to its right, its left, below or above it, on the side that holds the most of the
// preferred size and at least the smallest; the main window stays in view. Where no side
// holds the smallest, the window is kept on the screen, at the edge with more room, so that it
// covers as little of the main window as it can.
QRect placeBeside(const QRect& mainFrame, const QSize& preferred, const QSize& smallest,
                  const QRect& screen);

// The room kept free between the two windows.
inline constexpr int WindowGap = 8;

} // namespace quellmoor::window
