#pragma once

struct xcb_connection_t;

namespace quellmoor::platform {

// Whether an X11 system tray runs on the screen that $DISPLAY names: one does while a client
// owns that screen's _NET_SYSTEM_TRAY_S<n> selection. Asked of the X server itself, so that
// the answer does not go through Qt's own tray check.
bool x11SystemTrayRunning(xcb_connection_t* connection);

} // namespace quellmoor::platform
