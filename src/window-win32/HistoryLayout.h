#pragma once

#include "WindowLayout.h"

#include "log/SyncRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// The History window's geometry and words, in standard C++ alone, so that the Linux build tests
// them too: where the window goes, how the chart's axes and columns are worked out, and the
// chart told in words.
namespace quellmoor::window_win32::HistoryLayout {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The room kept free between the two windows.
inline constexpr int WindowGap = 8;

// Where the History window's frame goes on the screen's work area: beside the main window's
// frame, to its right, its left, below or above it, on the side that holds the most of the
// preferred size and at least the smallest; the main window stays in view. Where no side holds
// the smallest, the window is kept on the screen at the edge with more room, so that it covers
// as little of the main window as it can. The same rule as the Linux window's.
WindowLayout::PixelRect placeBeside(const WindowLayout::PixelRect& mainFrame, Size preferred,
                                    Size smallest, const WindowLayout::PixelRect& screen);

// One sync as the chart shows it.
struct Mark {
    std::int64_t utcMs = 0;
    std::int64_t offsetMs = 0; // when it read the time
    std::int64_t uncertaintyMs = 0;
    bool readTheTime = false;
    bool clockSet = false;
    bool failed = false;

    static Mark of(const log::SyncRecord& record);
};

// The times the axis spans, in ms since the epoch: the syncs with a little room either side, at
// least a minute, so that syncs seconds apart stand apart.
struct TimeSpan {
    double lowMs = 0, highMs = 0;
};
TimeSpan timeSpan(std::int64_t firstMs, std::int64_t lastMs);

// The ticks of the time axis: as many as their labels, labelWidth pixels wide, leave room for
// on an axis axisWidth wide, on whole steps (seconds, minutes, hours, days, ...).
struct TimeTicks {
    std::int64_t stepMs = 0;
    std::vector<std::int64_t> at;
};
// The label's pattern at that step, whose widest text the caller measures.
std::string_view tickFormat(std::int64_t stepMs);
TimeTicks timeTicks(const TimeSpan& span, int labelWidth, int axisWidth);
// A tick's label: the time at that step, with the day below where the day changes, or the
// day alone for steps of a day or more.
std::string tickLabel(std::int64_t ms, std::int64_t stepMs, bool dayChanged);

// The offsets' axis in seconds: every reading with its uncertainty and zero, on whole steps.
struct OffsetRange {
    double low = 0, high = 0, step = 1;
};
OffsetRange offsetRange(const std::vector<Mark>& marks);

// What the syncs falling in one pixel column of the plot come to, when there are more syncs
// than columns: the range of their offsets and of their uncertainty bars, whether one set the
// clock, whether one failed without a reading.
struct Column {
    int syncs = 0;
    int readings = 0;
    double lowSeconds = 0, highSeconds = 0;       // of the offsets read
    double lowBarSeconds = 0, highBarSeconds = 0; // with their uncertainty
    bool clockSet = false;
    bool failedWithoutReading = false;
    bool failedWithReading = false;
};
// The column each time falls in, of `columns` across the span; times outside land at the ends.
int columnOf(double ms, const TimeSpan& span, int columns);
std::vector<Column> columnsOf(const std::vector<Mark>& marks, const TimeSpan& span, int columns);

// The chart's parts at its size: room around the plot for the axes' numbers and titles and the
// legend, and the strip below the plot where the syncs that read no time are marked.
namespace Chart {
inline constexpr int LeftRoom = 78;
inline constexpr int RightRoom = 24;
inline constexpr int TopRoom = 40;
inline constexpr int StripHeight = 18;
inline constexpr int BottomRoom = 62 + StripHeight;
inline constexpr int MarkRadius = 4;
inline constexpr Size Preferred{760, 400};
inline constexpr Size Smallest{420, 260};

struct Rgb {
    unsigned char red, green, blue;
};
inline constexpr Rgb Ink{0x30, 0x30, 0x30};
inline constexpr Rgb Grid{0xe4, 0xe8, 0xee};
inline constexpr Rgb ZeroLine{0x90, 0x98, 0xa4};
inline constexpr Rgb Reading{0x1f, 0x6f, 0xb2};
inline constexpr Rgb UncertaintyBar{0x8d, 0xb4, 0xdb};
inline constexpr Rgb Failure{0xc6, 0x28, 0x28};
inline constexpr Rgb Background{0xff, 0xff, 0xff};

WindowLayout::PixelRect plotIn(Size chart);
// The strip under the plot, as wide as the plot.
WindowLayout::PixelRect stripIn(Size chart);
// The pixel column a time is drawn in, and the row an offset is: every mark of one column is
// drawn at the same x, so that a long history is drawn in one pass over the plot's columns.
int xOf(double ms, const TimeSpan& span, const WindowLayout::PixelRect& plot);
int yOf(double seconds, const OffsetRange& range, const WindowLayout::PixelRect& plot);
} // namespace Chart

// The chart in words, for those who cannot see it: how many syncs over which span, the highest
// and lowest offsets with their times, how many failed. Empty for no syncs.
std::string describeChart(const std::vector<Mark>& marks);

// A moment in UTC as yyyy-MM-dd HH:mm (the history's own pattern), or in another pattern
// made of yyyy, MM, dd, HH, mm and ss.
std::string utcText(std::int64_t ms, std::string_view pattern);

} // namespace quellmoor::window_win32::HistoryLayout
