#pragma once

#include <windows.h>

#include <map>

namespace quellmoor::window_win32 {

// The clock picture as Windows icons, each size drawn once, when first asked for, and kept
// until this goes. The icons belong to it: whoever is handed one must not destroy it.
class ClockIcons {
public:
    ClockIcons() = default;
    ClockIcons(const ClockIcons&) = delete;
    ClockIcons& operator=(const ClockIcons&) = delete;
    ~ClockIcons();

    // A square icon of side pixels; null when Windows refused to make one.
    HICON at(int side);
    // The sizes Windows asks a window's icons in at this resolution: SM_CXICON, SM_CXSMICON.
    HICON largeIcon(UINT dpi);
    HICON smallIcon(UINT dpi);

private:
    std::map<int, HICON> drawn_;
};

} // namespace quellmoor::window_win32
