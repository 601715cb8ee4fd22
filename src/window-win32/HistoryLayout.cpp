/*
 * Works out where the window goes, what the chart's axes and pixel columns hold, and how the chart
 * reads in words, keeping no state of its own between calls. Placement tries the sides of the main
 * window and falls back to covering part of it. For the chart, records become marks, a first and a
 * last time are padded into a span, and the span and the offset range turn times and offsets into
 * columns and rows. Columns and x positions agree only when both are worked out from the same span
 * and plot width.
 */
#include "HistoryLayout.h"

#include "WindowTexts.h"

#include "base/Placeholders.h"
#include "base/Translate.h"
#include "log/HistorySummary.h"
#include "log/LogTexts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

namespace quellmoor::window_win32::HistoryLayout {

using WindowLayout::PixelRect;
namespace Texts = HistoryWindowTexts;

namespace {
// A rectangle by its edges, both ends within it, as the placement rule reads it.
struct Edges {
    int left, top, right, bottom;
    static Edges of(const PixelRect& rect) {
        // The last pixel belongs to the rectangle: left 100 and width 50 give right 149, and
        // width() adds the one back.
        return {rect.left, rect.top, rect.left + rect.width - 1, rect.top + rect.height - 1};
    }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

enum class Side { Right, Left, Below, Above };

// The part of the screen on one side of the main window, the gap left out.
Edges roomOn(Side side, const Edges& main, const Edges& screen) {
    // A main window close to the screen's edge can leave a room of zero or negative size. The size
    // test in placeBeside turns such a side down, as long as the smallest size is positive.
    switch (side) {
    case Side::Right:
        return {main.right + 1 + WindowGap, screen.top, screen.right, screen.bottom};
    case Side::Left:
        return {screen.left, screen.top, main.left - 1 - WindowGap, screen.bottom};
    case Side::Below:
        return {screen.left, main.bottom + 1 + WindowGap, screen.right, screen.bottom};
    case Side::Above:
        return {screen.left, screen.top, screen.right, main.top - 1 - WindowGap};
    }
    return screen;
}

// std::clamp with a range that may be empty: the low end wins.
int clampTo(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

Size boundedTo(Size size, int width, int height) {
    return {std::min(size.width, width), std::min(size.height, height)};
}

// Next to the main window on that side, lined up with its top or left edge where there is room.
PixelRect frameOn(Side side, const Edges& room, Size size, const Edges& main) {
    // On the right or left the frame keeps to the gap and slides vertically; below or above it
    // slides horizontally. It follows the main window's edge until it would leave the room.
    const bool across = side == Side::Right || side == Side::Left;
    const int x = across ? (side == Side::Right ? room.left : room.right - size.width + 1)
                         : clampTo(main.left, room.left, room.right - size.width + 1);
    const int y = across ? clampTo(main.top, room.top, room.bottom - size.height + 1)
                         : (side == Side::Below ? room.top : room.bottom - size.height + 1);
    return {x, y, size.width, size.height};
}

// The fallback when no side has room: the frame is cut to the screen and set flush against its
// left or right edge, whichever has more room, the right one on a tie. On a screen from 0 to 799
// with the main window from 100 to 599, 200 columns are free on the right and 100 on the left, so
// a frame 420 wide starts at 380.
PixelRect overlapping(const Edges& main, Size preferred, const Edges& screen) {
    const Size size = boundedTo(preferred, screen.width(), screen.height());
    const bool rightIsWider = screen.right - main.right >= main.left - screen.left;
    const int x = rightIsWider ? screen.right - size.width + 1 : screen.left;
    const int y = clampTo(main.top, screen.top, screen.bottom - size.height + 1);
    return {x, y, size.width, size.height};
}

constexpr std::int64_t SecondMs = 1000;
constexpr std::int64_t MinuteMs = 60 * SecondMs;
constexpr std::int64_t HourMs = 60 * MinuteMs;
constexpr std::int64_t DayMs = 24 * HourMs;
constexpr std::int64_t ShortestSpanMs = MinuteMs;
constexpr double SmallestOffsetSpan = 1.0; // seconds
constexpr int MostTicks = 7;
constexpr int TickLabelGap = 12;

// Must stay in ascending order: timeStep takes the first step that fits and builds on the last one
// for longer spans.
constexpr std::array<std::int64_t, 23> TimeSteps{
    10 * SecondMs, 15 * SecondMs, 30 * SecondMs, MinuteMs,    2 * MinuteMs, 5 * MinuteMs,
    10 * MinuteMs, 15 * MinuteMs, 30 * MinuteMs, HourMs,      2 * HourMs,   3 * HourMs,
    6 * HourMs,    12 * HourMs,   DayMs,         2 * DayMs,   7 * DayMs,    14 * DayMs,
    30 * DayMs,    91 * DayMs,    182 * DayMs,   365 * DayMs, 730 * DayMs};

// Picks the smallest step that goes into the span at most mostTicks whole times; mostTicks must be
// at least 1. An hour with 7 allowed holds 12 steps of five minutes but 6 of ten, so the step is
// ten minutes.
std::int64_t timeStep(std::int64_t spanMs, int mostTicks) {
    for (std::int64_t step : TimeSteps) {
        if (spanMs / step <= mostTicks)
            return step;
    }
    // Beyond the table the step is a multiple of its last entry: a span of 20 such entries with 7
    // allowed gives 20 / 7 + 1 = 3 of them.
    return TimeSteps.back() * (spanMs / TimeSteps.back() / mostTicks + 1);
}

// 1, 2 or 5 times a power of ten, at least raw.
double niceStep(double raw) {
    // raw must be above zero for the logarithm. For 0.64 the power is 0.1; 0.1, 0.2 and 0.5 are
    // all too small, so the result is 1.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * power)
            return factor * power;
    }
    return 10.0 * power;
}

double seconds(std::int64_t ms) {
    return double(ms) / 1000.0;
}

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// The sign is always written: a reader hears "plus" and "minus", not a bare number.
std::string offsetAt(const Mark& mark) {
    // The number is formatted without its sign, so that the one written here is the only one; zero
    // gets a plus.
    const std::string number =
        (mark.offsetMs >= 0 ? "+" : "-") + log::fixedPoint(std::fabs(seconds(mark.offsetMs)), 3);
    return base::fillPlaceholders(base::tr(Texts::OffsetAt), number,
                                  utcText(mark.utcMs, log::HistoryTexts::TimeFormat));
}

// What the description rests on, gathered in one pass: the earliest and the latest sync (the
// history need not be in order), the first of the highest and of the lowest readings, and the
// failures.
struct Tally {
    // These point into the caller's marks, which must outlive the tally.
    const Mark* first = nullptr;
    const Mark* last = nullptr;
    const Mark* highest = nullptr;
    const Mark* lowest = nullptr;
    std::size_t failures = 0;

    void add(const Mark& mark) {
        if (!first || mark.utcMs < first->utcMs)
            first = &mark;
        // On equal times the later one in the list wins here, while the earlier one is kept as
        // first.
        if (!last || mark.utcMs >= last->utcMs)
            last = &mark;
        if (mark.failed)
            ++failures;
        // A failed sync may still have read the time, so failures are counted before this return
        // and apart from the readings.
        if (!mark.readTheTime)
            return;
        if (!highest || mark.offsetMs > highest->offsetMs)
            highest = &mark;
        if (!lowest || mark.offsetMs < lowest->offsetMs)
            lowest = &mark;
    }
};

// The first reading sets both highest and lowest, so one null test serves for the two. They stay
// the same mark when there is a single reading or all offsets are equal, since only a strictly
// higher or lower one takes over.
std::string extremes(const Tally& tally) {
    if (!tally.highest)
        return std::string(base::tr(Texts::NoOffset));
    if (tally.highest == tally.lowest)
        return base::fillPlaceholders(base::tr(Texts::OnlyOffset), offsetAt(*tally.highest));
    return base::fillPlaceholders(base::tr(Texts::HighestAndLowest), offsetAt(*tally.highest),
                                  offsetAt(*tally.lowest));
}
} // namespace

// Sizes the frame for each side, drops the sides that cannot hold the smallest size and keeps the
// largest area. Only a strictly larger area replaces the best, so on a tie the order right, left,
// below, above decides.
PixelRect placeBeside(const PixelRect& mainFrame, Size preferred, Size smallest,
                      const PixelRect& screenArea) {
    const Edges main = Edges::of(mainFrame);
    const Edges screen = Edges::of(screenArea);
    std::optional<PixelRect> best;
    for (Side side : {Side::Right, Side::Left, Side::Below, Side::Above}) {
        const Edges room = roomOn(side, main, screen);
        const Size size = boundedTo(preferred, room.width(), room.height());
        if (size.width < smallest.width || size.height < smallest.height)
            continue;
        const PixelRect frame = frameOn(side, room, size, main);
        if (!best || frame.width * frame.height > best->width * best->height)
            best = frame;
    }
    return best ? *best : overlapping(main, preferred, screen);
}

Mark Mark::of(const log::SyncRecord& record) {
    Mark mark;
    mark.utcMs = record.utc.time_since_epoch().count();
    // Without a reading the offset is a plain 0, which readTheTime tells apart from a measured
    // zero.
    mark.offsetMs = record.offsetMs.value_or(0);
    mark.uncertaintyMs = record.uncertaintyMs;
    mark.readTheTime = record.offsetMs.has_value();
    mark.clockSet = record.clockSet;
    mark.failed = record.outcome != log::SyncOutcome::Completed &&
                  record.outcome != log::SyncOutcome::Queried;
    return mark;
}

// Pads by 4% of the span or by half of what is missing to a minute, whichever is more. Syncs 20 s
// apart get 20 s either side; a single sync gets 30 s. The result is therefore never empty when
// lastMs is not before firstMs, and columnOf can divide by it.
TimeSpan timeSpan(std::int64_t firstMs, std::int64_t lastMs) {
    const double span = double(lastMs - firstMs);
    const double pad = std::max(span * 0.04, (double(ShortestSpanMs) - span) / 2.0);
    return {double(firstMs) - pad, double(lastMs) + pad};
}

std::string_view tickFormat(std::int64_t stepMs) {
    if (stepMs >= DayMs)
        return "yyyy-MM-dd";
    return stepMs < MinuteMs ? "HH:mm:ss" : "HH:mm";
}

TimeTicks timeTicks(const TimeSpan& span, int labelWidth, int axisWidth) {
    const auto spanMs = std::int64_t(span.highMs - span.lowMs);
    std::int64_t step = timeStep(spanMs, MostTicks);
    // Both lower bounds of 1 keep the divisions valid on a tiny axis. With 658 pixels and labels
    // 100 wide, 658 / 112 leaves room for 5, so the step is chosen again for 5.
    const int room = std::max(1, axisWidth / std::max(1, labelWidth + TickLabelGap));
    if (room < MostTicks)
        step = timeStep(spanMs, room);
    TimeTicks ticks{step, {}};
    // Ticks are multiples of the step counted from the epoch, so daily ones fall on midnight UTC.
    // The first is the next multiple at or after the low end: 90 s with a step of 60 s starts at
    // 120 s.
    for (auto ms = std::int64_t(std::ceil(span.lowMs / double(step))) * step;
         double(ms) <= span.highMs; ms += step)
        ticks.at.push_back(ms);
    return ticks;
}

std::string tickLabel(std::int64_t ms, std::int64_t stepMs, bool dayChanged) {
    std::string text = utcText(ms, tickFormat(stepMs));
    if (stepMs < DayMs && dayChanged)
        text += "\n" + utcText(ms, "yyyy-MM-dd");
    return text;
}

OffsetRange offsetRange(const std::vector<Mark>& marks) {
    // Starting both at 0 is what keeps the zero line within the range, even when no mark has a
    // reading.
    double low = 0, high = 0;
    for (const Mark& mark : marks) {
        if (!mark.readTheTime)
            continue;
        low = std::min(low, seconds(mark.offsetMs - mark.uncertaintyMs));
        high = std::max(high, seconds(mark.offsetMs + mark.uncertaintyMs));
    }
    if (high - low < SmallestOffsetSpan) {
        const double middle = (high + low) / 2;
        low = middle - SmallestOffsetSpan / 2;
        high = middle + SmallestOffsetSpan / 2;
    }
    const double step = niceStep((high - low) / 5);
    // The ends move outwards to whole steps. A single reading of 3 s with 0.2 s uncertainty spans
    // 0 to 3.2; a fifth of that is 0.64, so the step is 1 and the axis runs from 0 to 4.
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

int columnOf(double ms, const TimeSpan& span, int columns) {
    const double across = (ms - span.lowMs) / (span.highMs - span.lowMs) * columns;
    // A time exactly at the high end works out as `columns`, one past the last, and is brought
    // back by the clamp.
    return std::clamp(int(std::floor(across)), 0, std::max(0, columns - 1));
}

std::vector<Column> columnsOf(const std::vector<Mark>& marks, const TimeSpan& span, int columns) {
    std::vector<Column> result(std::size_t(std::max(0, columns)));
    if (result.empty())
        return result;
    for (const Mark& mark : marks) {
        Column& column = result[std::size_t(columnOf(double(mark.utcMs), span, columns))];
        ++column.syncs;
        // A sync without a reading counts in syncs and may flag a failure, but must not touch the
        // ranges: its offset of 0 is no measurement.
        if (!mark.readTheTime) {
            column.failedWithoutReading = column.failedWithoutReading || mark.failed;
            continue;
        }
        const double offset = seconds(mark.offsetMs);
        const double low = seconds(mark.offsetMs - mark.uncertaintyMs);
        const double high = seconds(mark.offsetMs + mark.uncertaintyMs);
        // The first reading sets the ranges outright; taking the minimum with the initial zeros
        // would stretch every column to zero.
        if (column.readings++ == 0) {
            column.lowSeconds = column.highSeconds = offset;
            column.lowBarSeconds = low;
            column.highBarSeconds = high;
        } else {
            column.lowSeconds = std::min(column.lowSeconds, offset);
            column.highSeconds = std::max(column.highSeconds, offset);
            column.lowBarSeconds = std::min(column.lowBarSeconds, low);
            column.highBarSeconds = std::max(column.highBarSeconds, high);
        }
        column.clockSet = column.clockSet || mark.clockSet;
        column.failedWithReading = column.failedWithReading || mark.failed;
    }
    return result;
}

namespace Chart {
// A chart smaller than its margins still gets a plot of one pixel. At 760 x 400 the plot is 658 x
// 280 at (78, 40), and the strip starts at row 320.
PixelRect plotIn(Size chart) {
    return {LeftRoom, TopRoom, std::max(1, chart.width - LeftRoom - RightRoom),
            std::max(1, chart.height - TopRoom - BottomRoom)};
}

PixelRect stripIn(Size chart) {
    const PixelRect plot = plotIn(chart);
    return {plot.left, plot.top + plot.height, plot.width, StripHeight};
}

int xOf(double ms, const TimeSpan& span, const PixelRect& plot) {
    return plot.left + columnOf(ms, span, plot.width);
}

// Rows count downwards, so range.high lands on the plot's top row and range.low on its last. With
// a range of 0 to 4 and 280 rows from 40, 1 s is 70 rows up, at 249. Nothing is clamped: an offset
// outside the range falls outside the plot.
int yOf(double seconds, const OffsetRange& range, const PixelRect& plot) {
    const double share = (seconds - range.low) / (range.high - range.low);
    return plot.top + plot.height - 1 - int(std::lround(share * (plot.height - 1)));
}
} // namespace Chart

// The marks may come in any order, as the tally finds the first and last by time. The sentence
// about failures is left out when there are none.
std::string describeChart(const std::vector<Mark>& marks) {
    if (marks.empty())
        return {};
    Tally tally;
    for (const Mark& mark : marks)
        tally.add(mark);
    const auto time = [](const Mark* mark) {
        return utcText(mark->utcMs, log::HistoryTexts::TimeFormat);
    };
    std::string text =
        marks.size() == 1
            ? base::fillPlaceholders(base::tr(Texts::ChartShowsOne), time(tally.first))
            : base::fillPlaceholders(base::tr(Texts::ChartShows), std::to_string(marks.size()),
                                     time(tally.first), time(tally.last));
    text += " " + extremes(tally);
    if (tally.failures > 0)
        text += " " + base::fillPlaceholders(base::tr(Texts::FailedMarked),
                                             std::to_string(tally.failures));
    return text;
}

std::string utcText(std::int64_t ms, std::string_view pattern) {
    using namespace std::chrono;
    const sys_time<milliseconds> moment{milliseconds(ms)};
    // Rounds down rather than towards zero, so that moments before 1970 also get the right day and
    // a time of day that is not negative: -1 ms is 23:59:59 on 1969-12-31.
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(moment - day);
    std::string text;
    for (std::size_t at = 0; at < pattern.size();) {
        const std::string_view rest = pattern.substr(at);
        if (rest.starts_with("yyyy")) {
            text += std::to_string(int(date.year()));
            at += 4;
            continue;
        }
        // Case matters: MM is the month and mm the minutes. Fields are cut off, not rounded, so
        // 59.9 s reads as 59.
        const auto field = [&]() -> std::optional<int> {
            if (rest.starts_with("MM"))
                return int(unsigned(date.month()));
            if (rest.starts_with("dd"))
                return int(unsigned(date.day()));
            if (rest.starts_with("HH"))
                return int(time.hours().count());
            if (rest.starts_with("mm"))
                return int(time.minutes().count());
            if (rest.starts_with("ss"))
                return int(time.seconds().count());
            return std::nullopt;
        }();
        if (field) {
            text += twoDigits(*field);
            at += 2;
        } else {
            // Whatever starts no field, such as a dash, colon or space, is copied as it stands.
            text += pattern[at++];
        }
    }
    return text;
}

} // namespace quellmoor::window_win32::HistoryLayout
