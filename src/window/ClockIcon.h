#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QRect>

class QPainter;

namespace quellmoor::window {

// The program's clock picture: window, tray and About window icon, and the desktop icon.
// It is drawn afresh for each size rather than scaled from one bitmap, so small sizes stay
// sharp.
namespace ClockIcon {
// The sizes the desktop icon theme gets, and those the icon offers the window system.
inline constexpr int StandardSizes[] = {QUELLMOOR_ICON_SIZES}; // from CMake, listed once

// Draws the clock into the largest square centred in target; outside the face nothing is
// touched.
void draw(QPainter& painter, const QRect& target);
} // namespace ClockIcon

// A size x size picture, transparent outside the clock face.
QImage renderClockIcon(int size);

// Renders itself at whatever size is asked for.
QIcon clockIcon();

} // namespace quellmoor::window
