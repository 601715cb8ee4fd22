#pragma once

#include "MainWindowLayout.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace quellmoor::window {

// Where everything of the About window sits, in twips like the main window's layout, and
// converted with the same functions and the same screen ratio.
namespace AboutWindowLayout {

using MainWindowLayout::TwipRect;

inline constexpr QLatin1StringView WindowName{"frmAbout"};
inline constexpr QLatin1StringView Frame1Name{"Frame1"};
inline constexpr QLatin1StringView Label1Name{"Label1"};
inline constexpr QLatin1StringView Label3Name{"Label3"};
inline constexpr QLatin1StringView OkName{"cmdOK"};

inline constexpr int ClientWidthTwips = 4260;
inline constexpr int ClientHeightTwips = 2880;
// The client area's top-left corner, from the top-left corner of the screen.
inline constexpr int FirstLeftTwips = 7725;
inline constexpr int FirstTopTwips = 5790;

// Frame1 and cmdOK are placed in the client area, the two labels in Frame1.
inline constexpr TwipRect Frame1Twips{120, 120, 3975, 2175};
inline constexpr TwipRect Label1Twips{240, 240, 3375, 375};
inline constexpr TwipRect Label3Twips{120, 600, 3735, 1335};
inline constexpr TwipRect OkTwips{2760, 2400, 1260, 345};

QSize clientSizeInPixels(double twipsPerPixel);

// Where the client area's top-left corner goes on a screen whose whole area is screen and
// whose usable part is available: the fixed first position, moved just as far as it takes for
// the whole window, frame included, to lie within the usable part. A window larger than that
// part keeps its title bar and its left edge on it.
QPoint firstClientPosition(const QRect& screen, const QRect& available, QSize clientSize,
                           const QMargins& frame, double twipsPerPixel);

} // namespace AboutWindowLayout

} // namespace quellmoor::window
