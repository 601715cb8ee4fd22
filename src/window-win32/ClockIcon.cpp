/*
 * Turns the clock picture into Windows icons and keeps them by size. A request for a resolution
 * becomes a side in pixels, which is looked up in the map and drawn only when absent. Drawing
 * wraps the pixels in a colour bitmap and a mask, and the destructor destroys what the map holds.
 */
#include "ClockIcon.h"

#include "ClockPixels.h"

#include <cstring>
#include <vector>

namespace quellmoor::window_win32 {

namespace {

HICON makeIcon(int side) {
    const std::vector<std::uint32_t> pixels = drawClockPixels(side);
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = side;
    header.bV5Height = -side; // rows from the top, as drawn
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    // Rows of 32-bit pixels need no padding, so the whole picture goes over in one copy.
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(std::uint32_t));
    // The mask matters only where the alpha is not read: there it keeps the face and lets
    // the rest through. Rows of a monochrome bitmap are padded to 16 bits.
    const int stride = (side + 15) / 16 * 2;
    std::vector<unsigned char> maskBits(std::size_t(stride) * side, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // A set bit lets the background through. With side 20 a row takes 4 bytes, and x = 10
            // is bit 0x20 of the row's second byte.
            if ((pixels[std::size_t(y) * side + x] >> 24) == 0)
                maskBits[std::size_t(y) * stride + x / 8] |= 0x80 >> (x % 8);
        }
    }
    HBITMAP mask = CreateBitmap(side, side, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not an icon came of
    // it.
    DeleteObject(colour);
    if (mask)
        DeleteObject(mask);
    return icon;
}

} // namespace

ClockIcons::~ClockIcons() {
    for (const auto& [side, icon] : drawn_) {
        if (icon)
            DestroyIcon(icon);
    }
}

HICON ClockIcons::at(int side) {
    const auto found = drawn_.find(side);
    if (found != drawn_.end())
        return found->second;
    HICON icon = side > 0 ? makeIcon(side) : nullptr;
    // A null is kept as well, so a size that failed once is not tried again.
    drawn_.emplace(side, icon);
    return icon;
}

HICON ClockIcons::largeIcon(UINT dpi) {
    return at(GetSystemMetricsForDpi(SM_CXICON, dpi));
}

HICON ClockIcons::smallIcon(UINT dpi) {
    return at(GetSystemMetricsForDpi(SM_CXSMICON, dpi));
}

} // namespace quellmoor::window_win32
