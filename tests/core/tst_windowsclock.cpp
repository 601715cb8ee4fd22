/*
 * Checks the Windows clock in two ways: its conversions against tables of fixed values, and its
 * live readings against other clocks of the same machine. The conversions of FILETIME ticks,
 * counter readings and zone rules take everything they need as arguments, so those cases give the
 * same answer whatever zone or counter the machine has. The live tests cannot know the exact
 * value, so they allow wide margins that still catch a wrong unit, epoch or sign.
 */
#include "platform/windows/WindowsClock.h"
#include "platform/windows/ZoneOffset.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

using quellmoor::platform::windows::utcOffsetSecondsAt;
using quellmoor::platform::windows::WindowsClock;

namespace {
// Seconds and milliseconds stay zero. SystemTimeToFileTime refuses a date that does not exist, so
// a mistyped case stops its test here rather than yielding a zero time.
FILETIME fileTimeOf(int year, int month, int day, int hour, int minute) {
    SYSTEMTIME fields{};
    fields.wYear = WORD(year);
    fields.wMonth = WORD(month);
    fields.wDay = WORD(day);
    fields.wHour = WORD(hour);
    fields.wMinute = WORD(minute);
    FILETIME time{};
    REQUIRE(SystemTimeToFileTime(&fields, &time));
    return time;
}

// A zone `bias` minutes behind UTC, with daylight saving time `daylightBias` further from the
// last Sunday of March (02:00) to the last Sunday of October (03:00), as the European zones
// keep it, when it has any.
TIME_ZONE_INFORMATION zoneOf(LONG bias, LONG daylightBias) {
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = bias;
    if (daylightBias != 0) {
        // This is added to the bias while daylight time lasts: -60 and -60 make -120 minutes, an
        // offset of 7200 seconds.
        zone.DaylightBias = daylightBias;
        zone.DaylightDate.wMonth = 3;
        // With the year left at 0 the date is a rule, not a day: 5 means the last such weekday of
        // the month, and the zeroed wDayOfWeek means Sunday.
        zone.DaylightDate.wDay = 5;
        zone.DaylightDate.wHour = 2;
        zone.StandardDate.wMonth = 10;
        zone.StandardDate.wDay = 5;
        zone.StandardDate.wHour = 3;
    }
    return zone;
}
} // namespace

TEST_CASE("a FILETIME reads as milliseconds since 1970, rounded down") {
    struct Case {
        std::uint64_t ticks;
        std::int64_t ms;
    };
    // A millisecond is 10,000 ticks, so 19,999 ticks past the epoch are still 1. One tick before
    // it must give -1: plain integer division would round towards zero and give 0.
    const Case cases[] = {
        {116'444'736'000'000'000ull, 0},
        {116'444'736'000'010'000ull, 1},
        {116'444'736'000'019'999ull, 1},
        {116'444'735'999'999'999ull, -1},
        {0, -11'644'473'600'000},
        // 2026-12-19 22:30:00.123 UTC
        {116'444'736'000'000'000ull + 1'797'719'400'123ull * 10'000, 1'797'719'400'123},
    };
    for (const Case& c : cases) {
        CAPTURE(c.ticks);
        CHECK(WindowsClock::msSinceEpochOfFileTime(c.ticks) == c.ms);
    }
}

TEST_CASE("a counter's reading turns into milliseconds without overflow") {
    struct Case {
        std::int64_t count;
        std::int64_t frequency;
        std::int64_t ms;
    };
    // At 10 MHz a millisecond is 10,000 counts. INT64_MAX times 1000 does not fit in 64 bits, so
    // multiplying before dividing fails the case near the counter's end. A frequency of 0 must
    // answer 0 instead of dividing by it.
    const Case cases[] = {
        {0, 10'000'000, 0},
        {9'999, 10'000'000, 0},
        {10'000, 10'000'000, 1},
        {123'456'789, 1'000, 123'456'789},
        {3'000'000'000, 3'000'000'000, 1'000},
        // A machine up for a year at a 10 MHz counter, and a counter near its end.
        {315'360'000'000'000, 10'000'000, 31'536'000'000},
        {INT64_MAX, 10'000'000, INT64_MAX / 10'000},
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.count);
        CAPTURE(c.frequency);
        CHECK(WindowsClock::msOfCount(c.count, c.frequency) == c.ms);
    }
}

TEST_CASE("a zone's offset at a moment follows its rules for that moment") {
    struct Case {
        const char* name;
        LONG bias;
        LONG daylightBias;
        FILETIME moment;
        std::int64_t offset;
    };
    // In 2026 the last Sunday of March is the 29th. The change at 02:00 local time, one hour ahead
    // of UTC, falls at 01:00 UTC: 00:59 still has 3600 and 01:00 already 7200.
    const Case cases[] = {
        {"Central Europe in winter", -60, -60, fileTimeOf(2026, 1, 15, 12, 0), 3600},
        {"Central Europe in summer", -60, -60, fileTimeOf(2026, 7, 15, 12, 0), 7200},
        {"just before the spring change", -60, -60, fileTimeOf(2026, 3, 29, 0, 59), 3600},
        {"just after the spring change", -60, -60, fileTimeOf(2026, 3, 29, 1, 0), 7200},
        {"five hours behind", 300, 0, fileTimeOf(2026, 12, 31, 23, 30), -18000},
        {"five hours and three quarters ahead", -345, 0, fileTimeOf(2026, 6, 1, 0, 0), 20700},
        {"UTC", 0, 0, fileTimeOf(2026, 6, 1, 0, 0), 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(utcOffsetSecondsAt(zoneOf(c.bias, c.daylightBias), c.moment) == c.offset);
    }
}

TEST_CASE("the clock reads the system's time, locally with the system zone's offset") {
    const WindowsClock clock;
    using namespace std::chrono;
    const auto standard =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const auto utc = clock.utcNow();
    CHECK(utc.utcOffsetSeconds() == 0);
    CHECK(std::llabs(utc.msSinceEpoch() - standard) < 60'000);

    TIME_ZONE_INFORMATION zone{};
    const DWORD which = GetTimeZoneInformation(&zone);
    // A zone without daylight saving answers TIME_ZONE_ID_UNKNOWN and takes the standard bias as
    // well.
    const LONG bias =
        zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
    const auto local = clock.localNow();
    // Windows gives the minutes to add to local time to reach UTC, the opposite sign of an offset:
    // -60 becomes 3600.
    CHECK(local.utcOffsetSeconds() == -bias * 60);
    // The local reading is the same instant as the UTC one: the offset is carried beside the
    // milliseconds, not added to them.
    CHECK(std::llabs(local.msSinceEpoch() - utc.msSinceEpoch()) < 60'000);
}

TEST_CASE("the monotonic and the boot-time clocks count milliseconds forward") {
    const WindowsClock clock;
    const std::int64_t monotonic = clock.monotonicMs();
    const std::int64_t boot = clock.bootTimeMs();
    Sleep(200);
    // Sleep may end up to a tick early, never much more; a load only makes it later.
    CHECK(clock.monotonicMs() - monotonic >= 150);
    CHECK(clock.bootTimeMs() - boot >= 150);
    // Both in milliseconds: neither runs a thousand times faster than the other.
    const std::int64_t monotonicSpan = clock.monotonicMs() - monotonic;
    const std::int64_t bootSpan = clock.bootTimeMs() - boot;
    // If one clock counted microseconds, some 200,000 would stand against a limit of 200 * 100 +
    // 1000 = 21,000. The added 1000 leaves room for short spans.
    CHECK(monotonicSpan < bootSpan * 100 + 1000);
    CHECK(bootSpan < monotonicSpan * 100 + 1000);
}
