// The Win32 History window's layout, which needs no Windows: its place beside the main window,
// the chart's time axis and pixel columns, and the chart told in words.
#include "window-win32/HistoryLayout.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using namespace quellmoor::window_win32;
using namespace quellmoor::window_win32::HistoryLayout;
using quellmoor::window_win32::WindowLayout::PixelRect;

namespace {

// Shared edges count as inside, so a frame that fills the whole screen passes.
bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

// The comparisons are strict: rectangles that merely touch along an edge do not intersect.
bool intersects(const PixelRect& a, const PixelRect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

constexpr std::int64_t March2At8 = 1772438400000; // 2026-03-02 08:00:00 UTC
constexpr std::int64_t MinuteMs = 60000;
constexpr std::int64_t HourMs = 60 * MinuteMs;
constexpr std::int64_t DayMs = 24 * HourMs;

// A sync that read the time, with an uncertainty of 50 ms. The axis and column tests below count
// on that figure as 0.05 s.
Mark reading(std::int64_t utcMs, std::int64_t offsetMs, bool clockSet = true) {
    return {utcMs, offsetMs, 50, true, clockSet, false};
}

// A sync that failed without a reading; its zero offset is a filler and must not count as a
// measured 0.
Mark failure(std::int64_t utcMs) {
    return {utcMs, 0, 0, false, false, true};
}

} // namespace

TEST_CASE("the History window goes beside the main window, where the screen has room") {
    struct Case {
        const char* name;
        PixelRect screen, main;
        Size preferred, smallest;
        PixelRect expected;
        bool beside; // clear of the main window
    };
    const Size preferred{800, 560}, smallest{460, 360};
    const PixelRect fullHd{0, 0, 1920, 1080};
    // The gap comes to 8 pixels: 100 + 320 + 8 = 428 on the right, 1500 - 8 - 800 = 692 on the
    // left. On 1280x800 the room from 803 is 477 wide, less than the preferred 800 but enough for
    // the smallest 460, so the window is narrowed; its top moves from 300 up to 800 - 560 = 240.
    // With 349 pixels on either side of the main window and no room above or below, it overlaps at
    // 1024 - 800 = 224.
    const Case cases[] = {
        {"room on the right",
         fullHd,
         {100, 100, 320, 200},
         preferred,
         smallest,
         {428, 100, 800, 560},
         true},
        {"main window at the right edge: on its left",
         fullHd,
         {1500, 100, 320, 200},
         preferred,
         smallest,
         {692, 100, 800, 560},
         true},
        {"centred on 1280x800: narrowed to the room on the right",
         {0, 0, 1280, 800},
         {485, 300, 310, 200},
         preferred,
         smallest,
         {803, 240, 477, 560},
         true},
        {"a wide main window at the top: below it",
         fullHd,
         {0, 0, 1900, 300},
         preferred,
         smallest,
         {0, 308, 800, 560},
         true},
        {"a wide main window at the bottom: above it",
         fullHd,
         {200, 700, 1700, 300},
         preferred,
         smallest,
         {200, 132, 800, 560},
         true},
        {"a screen's area that does not start at 0",
         {1920, 32, 1280, 1024 - 32},
         {2000, 40, 320, 200},
         preferred,
         smallest,
         {2328, 40, 800, 560},
         true},
        {"no room on any side: at the screen's wider edge",
         {0, 0, 1024, 768},
         {357, 300, 310, 200},
         preferred,
         smallest,
         {224, 208, 800, 560},
         false},
        {"no room on any side, at scale factor 2 on 1280x800",
         {0, 0, 640, 400},
         {157, 119, 328, 164},
         {780, 474},
         {362, 341},
         {0, 0, 640, 400},
         false},
        {"no room on any side: narrowed to the screen",
         {0, 0, 640, 400},
         {160, 100, 305, 170},
         preferred,
         smallest,
         {0, 0, 640, 400},
         false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        const PixelRect frame = placeBeside(c.main, c.preferred, c.smallest, c.screen);
        CHECK(frame == c.expected);
        CHECK(contains(c.screen, frame));
        // The main window grown by one pixel less than the gap on each side. In the first case it
        // ends at 100 + 320 + 7 = 427, so a frame at 428 stays clear, while one that overlaps or
        // stands much closer intersects.
        const PixelRect withGap{c.main.left - (WindowGap - 1), c.main.top - (WindowGap - 1),
                                c.main.width + 2 * (WindowGap - 1),
                                c.main.height + 2 * (WindowGap - 1)};
        CHECK(intersects(frame, withGap) == !c.beside);
    }
}

TEST_CASE("the time axis has whole steps whose labels fit beside each other") {
    struct Case {
        const char* name;
        std::int64_t spanMs;
        int axisWidth;
        std::int64_t expectedStepMs;
    };
    // On 150 pixels there is room for 150 / 52 = 2 steps: three days would hold a one-day step
    // three times, so the step becomes two days. A span of zero must still give a usable axis,
    // here with ticks every ten seconds.
    const Case cases[] = {
        {"three days on a wide axis", 3 * DayMs, 700, 12 * HourMs},
        {"three days on a narrow axis", 3 * DayMs, 150, 2 * DayMs},
        {"a minute", 0, 700, 10000},
        {"two years", 730 * DayMs, 700, 182 * DayMs},
        {"an hour on an axis with room for one label", HourMs, 40, HourMs},
    };
    constexpr int LabelWidth = 40;
    for (const Case& c : cases) {
        CAPTURE(c.name);
        const TimeSpan span = timeSpan(March2At8, March2At8 + c.spanMs);
        const TimeTicks ticks = timeTicks(span, LabelWidth, c.axisWidth);
        CHECK(ticks.stepMs == c.expectedStepMs);
        // A step the span holds at most `room` times: one tick more than that at most.
        const int room = std::max(1, c.axisWidth / (LabelWidth + 12));
        // Both ends of the span may carry a tick, so two steps can mean three ticks.
        CHECK(ticks.at.size() <= std::size_t(room + 1));
        for (std::int64_t ms : ticks.at) {
            // Ticks fall on whole multiples of the step since the epoch, not on steps counted from
            // the start of the span. A 12-hour step thus marks 00:00 and 12:00 UTC though the span
            // starts at 08:00.
            CHECK(ms % ticks.stepMs == 0);
            CHECK(double(ms) >= span.lowMs);
            CHECK(double(ms) <= span.highMs);
        }
    }
}

// The step decides the form of the label: seconds appear for a step under a minute, and a step of
// whole days leaves just the date. The last argument asks for the date on a second line.
TEST_CASE("a tick's label is its time, with the day where the day changes") {
    CHECK(tickLabel(March2At8, HourMs, false) == "08:00");
    CHECK(tickLabel(March2At8, HourMs, true) == "08:00\n2026-03-02");
    CHECK(tickLabel(March2At8 + 15000, 15000, false) == "08:00:15");
    CHECK(tickLabel(March2At8, 2 * DayMs, true) == "2026-03-02");
    // 2000 is a leap year by the 400-year rule, so a conversion that drops every century's leap
    // day fails here.
    CHECK(utcText(951782400000, "yyyy-MM-dd HH:mm:ss") == "2000-02-29 00:00:00");
}

TEST_CASE("with more syncs than columns, each column shows what its syncs come to") {
    std::vector<Mark> marks;
    // Ten hours of readings, one a minute, with offsets rising from 1.000 to 1.599 s: about six
    // share each of the 100 columns.
    for (int minute = 0; minute < 600; ++minute)
        marks.push_back(reading(March2At8 + minute * MinuteMs, 1000 + minute, false));
    // One reading is made the odd one out, low and with the clock set, to show that a column's
    // summary does not lose it among its neighbours.
    marks[300].offsetMs = -2000;
    marks[300].clockSet = true;
    marks.push_back(failure(March2At8 + 450 * MinuteMs));
    // The span ends at marks[599], the latest in time. The failure at the back of the list belongs
    // to minute 450 and would cut the span short.
    const TimeSpan span = timeSpan(marks.front().utcMs, marks[599].utcMs);
    constexpr int Columns = 100;
    const std::vector<Column> columns = columnsOf(marks, span, Columns);
    REQUIRE(columns.size() == Columns);
    int syncs = 0;
    for (const Column& column : columns)
        syncs += column.syncs;
    // All 601 marks are counted once, the failure and the two at the ends of the span included.
    CHECK(syncs == int(marks.size()));

    const Column& low = columns[std::size_t(columnOf(double(marks[300].utcMs), span, Columns))];
    CHECK(low.lowSeconds == doctest::Approx(-2.0));
    // The bar reaches down by the uncertainty: -2.0 - 0.05 = -2.05. The neighbours near 1.3 s
    // still set the column's high end.
    CHECK(low.lowBarSeconds == doctest::Approx(-2.05));
    CHECK(low.highSeconds > 1.0);
    CHECK(low.clockSet);
    CHECK_FALSE(low.failedWithoutReading);

    const Column& failed =
        columns[std::size_t(columnOf(double(marks.back().utcMs), span, Columns))];
    // The flag is raised by a single failure even where the column's other syncs have readings,
    // which is why readings is one less than syncs.
    CHECK(failed.failedWithoutReading);
    CHECK_FALSE(failed.clockSet);
    CHECK(failed.readings == failed.syncs - 1);
    // Times before and after the span land in the end columns.
    CHECK(columnOf(span.lowMs - DayMs, span, Columns) == 0);
    CHECK(columnOf(span.highMs + DayMs, span, Columns) == Columns - 1);
}

TEST_CASE("the offsets' axis holds every reading with its uncertainty, and zero") {
    // With no reading at all the axis must still span at least a second around zero, so that
    // offsets can be scaled by its height.
    const OffsetRange none = offsetRange({failure(March2At8)});
    CHECK(none.low <= 0.0);
    CHECK(none.high >= 0.0);
    CHECK(none.high - none.low >= 1.0);
    // The ends take in the uncertainty: 12.3 + 0.05 = 12.35 above and -4 - 0.05 = -4.05 below.
    const OffsetRange wide = offsetRange({reading(March2At8, 12300), reading(March2At8, -4000)});
    CHECK(wide.low <= -4.05);
    CHECK(wide.high >= 12.35);
    CHECK(wide.step == doctest::Approx(5.0));
}

TEST_CASE("the chart is told in words: the syncs, the extremes and the failures") {
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        std::string expected;
    };
    // The third case is given out of order: the period runs from the earliest to the latest mark,
    // failures included, while the extremes come from the two readings alone. Zero is written with
    // a plus sign.
    const Case cases[] = {
        {"none", {}, ""},
        {"one sync, in the singular",
         {reading(March2At8, 1250)},
         "Chart of 1 sync at 2026-03-02 08:00 UTC. Offset found: +1.250 s at 2026-03-02 08:00."},
        {"out of order, with failures",
         {reading(March2At8 + DayMs, -500), failure(March2At8 + 2 * DayMs), reading(March2At8, 0),
          failure(March2At8 + HourMs)},
         "Chart of 4 syncs from 2026-03-02 08:00 to 2026-03-04 08:00 UTC. Largest offsets: "
         "highest +0.000 s at 2026-03-02 08:00, lowest -0.500 s at 2026-03-03 08:00. 2 failed, "
         "marked with crosses."},
        {"no reading",
         {failure(March2At8), failure(March2At8 + MinuteMs)},
         "Chart of 2 syncs from 2026-03-02 08:00 to 2026-03-02 08:01 UTC. No sync read the time. "
         "2 failed, marked with crosses."},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(describeChart(c.marks) == c.expected);
    }
}

TEST_CASE("a record becomes a mark: what it read, whether it set the clock, whether it failed") {
    quellmoor::log::SyncRecord record;
    record.utc = quellmoor::base::UtcTime(std::chrono::milliseconds(March2At8));
    record.outcome = quellmoor::log::SyncOutcome::Queried;
    record.offsetMs = -750;
    record.uncertaintyMs = 40;
    const Mark queried = Mark::of(record);
    CHECK(queried.utcMs == March2At8);
    CHECK(queried.readTheTime);
    CHECK(queried.offsetMs == -750);
    CHECK(queried.uncertaintyMs == 40);
    CHECK_FALSE(queried.failed);
    // The same record is used again, with its uncertainty still at 40. The outcome and the emptied
    // offset make it a failure without a reading.
    record.outcome = quellmoor::log::SyncOutcome::TimedOut;
    record.offsetMs.reset();
    const Mark timedOut = Mark::of(record);
    CHECK(timedOut.failed);
    CHECK_FALSE(timedOut.readTheTime);
}
