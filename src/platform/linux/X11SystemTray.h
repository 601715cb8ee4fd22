#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace quellmoor::platform {

// Whether an X11 system tray runs on the screen that $DISPLAY names: one does while a client
// owns that screen's _NET_SYSTEM_TRAY_S<n> selection. Asked of the X server itself, so that
// the answer does not go through Qt's own tray check.
bool x11SystemTrayRunning(xcb_connection_t* connection);

// Whether the window can be seen: it and every window above it are mapped, it is larger than a
// single pixel, and neither it nor a window above it is declared fully transparent. A tray may
// take an icon's window in and never show it.
bool x11WindowShown(xcb_connection_t* connection, std::uint32_t window);

} // namespace quellmoor::platform
