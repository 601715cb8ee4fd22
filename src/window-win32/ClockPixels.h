#pragma once

#include <cstdint>
#include <vector>

namespace quellmoor::window_win32 {

// The program's clock picture as size x size pixels, rows from the top, each 0xAARRGGBB with
// straight (not premultiplied) alpha: transparent outside the face. Drawn afresh for each size
// rather than scaled from one bitmap, so that small sizes stay sharp; the same design as the
// Linux window's icon, on a 32 x 32 grid.
std::vector<std::uint32_t> drawClockPixels(int size);

} // namespace quellmoor::window_win32
