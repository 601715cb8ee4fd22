#include "ClockPixels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quellmoor::window_win32 {

namespace {

// Every measure is in units of the 32 x 32 grid the picture is designed on.
constexpr double Grid = 32.0;
constexpr double Centre = 16.0;
constexpr double FaceRadius = 16.0;
constexpr double DialRadius = 15.0; // leaves a one-unit rim
constexpr double MarkRadius = 12.0;
constexpr double MarkSize = 2.0;
constexpr double HandWidth = 2.0;
constexpr double MinuteHandTip = 6.0; // y of the tip, just short of the 12 o'clock mark
constexpr double HourHandTip = 24.0;  // x of the tip, well short of the 3 o'clock mark
constexpr double HubRingRadius = 3.5;
constexpr double HubRadius = 2.0;

struct Colour {
    double red;
    double green;
    double blue;
};
constexpr Colour Rim{128, 0, 0};
constexpr Colour Dial{192, 192, 192};
constexpr Colour Ink{0, 0, 0};

// Samples per pixel along each axis, for the edges of the discs.
constexpr int Samples = 4;

struct Canvas {
    int size;
    double scale;
    std::vector<double> alpha;
    std::vector<Colour> colour;

    explicit Canvas(int side)
        : size(side), scale(side / Grid), alpha(std::size_t(side) * side, 0.0),
          colour(std::size_t(side) * side, Colour{0, 0, 0}) {}

    // Paints an opaque colour over the pixel, covering the given share of it.
    void cover(int x, int y, double share, const Colour& paint) {
        if (share <= 0.0)
            return;
        const std::size_t at = std::size_t(y) * size + x;
        const double below = alpha[at] * (1.0 - share);
        const double total = share + below;
        const auto mix = [&](double top, double under) {
            return (top * share + under * below) / total;
        };
        colour[at] = {mix(paint.red, colour[at].red), mix(paint.green, colour[at].green),
                      mix(paint.blue, colour[at].blue)};
        alpha[at] = total;
    }

    void disc(double radius, const Colour& paint) {
        const double centre = Centre * scale;
        const double reach = radius * scale;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                int inside = 0;
                for (int sy = 0; sy < Samples; ++sy) {
                    for (int sx = 0; sx < Samples; ++sx) {
                        const double dx = x + (sx + 0.5) / Samples - centre;
                        const double dy = y + (sy + 0.5) / Samples - centre;
                        inside += dx * dx + dy * dy <= reach * reach;
                    }
                }
                cover(x, y, double(inside) / (Samples * Samples), paint);
            }
        }
    }

    // Marks and hands are upright rectangles; snapping their edges to whole pixels keeps them
    // crisp at sizes the grid does not divide evenly. Nothing shrinks below one pixel.
    void block(double left, double top, double right, double bottom, const Colour& paint) {
        const int x0 = static_cast<int>(std::lround(left * scale));
        const int y0 = static_cast<int>(std::lround(top * scale));
        const int x1 = std::max(x0 + 1, static_cast<int>(std::lround(right * scale)));
        const int y1 = std::max(y0 + 1, static_cast<int>(std::lround(bottom * scale)));
        for (int y = std::max(y0, 0); y < std::min(y1, size); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, size); ++x)
                cover(x, y, 1.0, paint);
        }
    }

    std::uint32_t pixel(std::size_t at) const {
        const auto byte = [](double value) {
            return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
        };
        return byte(alpha[at] * 255.0) << 24 | byte(colour[at].red) << 16 |
               byte(colour[at].green) << 8 | byte(colour[at].blue);
    }
};

void drawHourMarks(Canvas& canvas) {
    for (int hour = 0; hour < 12; ++hour) {
        // Whole-unit positions on the grid, so that the marks fall on pixel boundaries at 32
        // and at its multiples.
        const double angle = hour * std::numbers::pi / 6.0;
        const double x = Centre + std::round(MarkRadius * std::sin(angle));
        const double y = Centre - std::round(MarkRadius * std::cos(angle));
        canvas.block(x - MarkSize / 2, y - MarkSize / 2, x + MarkSize / 2, y + MarkSize / 2, Ink);
    }
}

void drawHands(Canvas& canvas) {
    const double half = HandWidth / 2;
    canvas.block(Centre - half, MinuteHandTip, Centre + half, Centre, Ink);
    canvas.block(Centre, Centre - half, HourHandTip, Centre + half, Ink);
}

} // namespace

std::vector<std::uint32_t> drawClockPixels(int size) {
    if (size <= 0)
        return {};
    Canvas canvas(size);
    canvas.disc(FaceRadius, Rim);
    canvas.disc(DialRadius, Dial);
    drawHourMarks(canvas);
    drawHands(canvas);
    canvas.disc(HubRingRadius, Rim);
    canvas.disc(HubRadius, Ink);
    std::vector<std::uint32_t> pixels(std::size_t(size) * size);
    for (std::size_t at = 0; at < pixels.size(); ++at)
        pixels[at] = canvas.pixel(at);
    return pixels;
}

} // namespace quellmoor::window_win32
