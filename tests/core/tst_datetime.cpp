/*
 * Holds DateTime to a fixed table of moments, in both directions. One case goes from milliseconds
 * and an offset to the calendar fields, another from the calendar fields and offset back to the
 * milliseconds, so a row passes both only if the two conversions are inverses there. The other
 * cases cover dates and times that fromCivil must refuse, plus and withOffset across a year's end,
 * and the default value. Equality takes in the offset as well as the moment.
 */
#include "base/DateTime.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <string>

using quellmoor::base::DateTime;
using quellmoor::base::UtcTime;
using namespace std::chrono;

namespace {
// A moment, the offset it is read at, and what a calendar on the wall shows then. The
// milliseconds were worked out apart from the code under test.
struct Reading {
    const char* name;
    std::int64_t msSinceEpoch;
    // Positive is east and is added to UTC to get the wall reading: 1772676000000 is 02:00 UTC on
    // 5 March 2026, and -18000 s makes it 21:00 on 4 March.
    int offsetSeconds;
    // Days of the week count from Monday as 1, so the epoch, a Thursday, has 4. No row falls on a
    // Sunday.
    int year, month, day, dayOfWeek, hour, minute, second, millisecond;
};

// Rows before the epoch need division that rounds down: -1 ms must become 23:59:59.999 of the day
// before, where rounding toward zero would leave day 0 and a negative time. The row an hour east
// in year 1 is still in year 0 by UTC, so the offset has to be applied before the date is split
// into fields.
constexpr std::array Readings{
    Reading{"the epoch", 0, 0, 1970, 1, 1, 4, 0, 0, 0, 0},
    Reading{"a leap day", 1709210096789, 0, 2024, 2, 29, 4, 12, 34, 56, 789},
    Reading{"a leap day of a century divisible by 400", 951868799999, 0, 2000, 2, 29, 2, 23, 59, 59,
            999},
    Reading{"the day after February of a century that is no leap year", -2203891200000, 0, 1900, 3,
            1, 4, 0, 0, 0, 0},
    Reading{"the last millisecond before the epoch", -1, 0, 1969, 12, 31, 3, 23, 59, 59, 999},
    Reading{"the last millisecond of 9999", 253402300799999, 0, 9999, 12, 31, 5, 23, 59, 59, 999},
    Reading{"the first moment of year 1", -62135596800000, 0, 1, 1, 1, 1, 0, 0, 0, 0},
    Reading{"year 1 an hour east of UTC", -62135600400000, 3600, 1, 1, 1, 1, 0, 0, 0, 0},
    Reading{"five hours west: the evening before", 1772676000000, -5 * 3600, 2026, 3, 4, 3, 21, 0,
            0, 0},
    Reading{"five and a half hours east", 1772668800250, 5 * 3600 + 30 * 60, 2026, 3, 5, 4, 5, 30,
            0, 250},
    Reading{"the epoch nine and a half hours west", 0, -(9 * 3600 + 30 * 60), 1969, 12, 31, 3, 14,
            30, 0, 0},
    Reading{"new year's eve an hour west", 1798761600000, -3600, 2026, 12, 31, 4, 23, 0, 0, 0},
};

year_month_day dateOf(const Reading& reading) {
    // The month and day constructors take unsigned, hence the casts; year takes an int.
    return year{reading.year} / month{unsigned(reading.month)} / day{unsigned(reading.day)};
}

milliseconds timeOf(const Reading& reading) {
    // The sum takes the finest unit among its terms, so it is in milliseconds without a cast.
    return hours{reading.hour} + minutes{reading.minute} + seconds{reading.second} +
           milliseconds{reading.millisecond};
}
} // namespace

TEST_CASE("a moment read at an offset shows its civil date and time") {
    for (const Reading& reading : Readings) {
        CAPTURE(std::string(reading.name));
        const DateTime value =
            DateTime::fromMsSinceEpoch(reading.msSinceEpoch, seconds{reading.offsetSeconds});
        CHECK(value.year() == reading.year);
        CHECK(value.month() == reading.month);
        CHECK(value.day() == reading.day);
        CHECK(value.dayOfWeek() == reading.dayOfWeek);
        CHECK(value.hour() == reading.hour);
        CHECK(value.minute() == reading.minute);
        CHECK(value.second() == reading.second);
        CHECK(value.millisecond() == reading.millisecond);
        CHECK(value.date() == dateOf(reading));
        CHECK(value.timeOfDay().to_duration() == timeOf(reading));
        CHECK(value.msSinceEpoch() == reading.msSinceEpoch);
        CHECK(value.utcOffsetSeconds() == reading.offsetSeconds);
    }
}

TEST_CASE("a civil date and time at an offset is the moment it names") {
    for (const Reading& reading : Readings) {
        CAPTURE(std::string(reading.name));
        const auto value =
            DateTime::fromCivil(dateOf(reading), timeOf(reading), seconds{reading.offsetSeconds});
        // The lines below dereference the value, so an empty one has to end the test case here.
        REQUIRE(value.has_value());
        CHECK(value->msSinceEpoch() == reading.msSinceEpoch);
        CHECK(value->utcOffsetSeconds() == reading.offsetSeconds);
    }
}

TEST_CASE("a date or time of day that does not exist names no moment") {
    struct Case {
        const char* name;
        year_month_day date;
        milliseconds timeOfDay;
    };
    // A year_month_day can hold a date that does not exist, such as 2023y / 2 / 29; building it
    // raises no error. The refusal therefore has to come from fromCivil.
    const std::array cases{
        Case{"February 29 of a common year", 2023y / 2 / 29, hours{12}},
        Case{"February 29 of a century that is no leap year", 1900y / 2 / 29, hours{0}},
        Case{"month 13", year{2026} / month{13} / 1, hours{0}},
        Case{"day 0", year{2026} / 1 / day{0}, hours{0}},
        Case{"April 31", 2026y / 4 / 31, hours{0}},
        Case{"midnight at the end of the day", 2026y / 1 / 1, hours{24}},
        Case{"before midnight", 2026y / 1 / 1, milliseconds{-1}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CHECK_FALSE(DateTime::fromCivil(c.date, c.timeOfDay).has_value());
    }
    // The time of day runs from 0 up to but not including 24 hours: 23:59:59.999 is taken, 24:00
    // is not.
    CHECK(DateTime::fromCivil(2024y / 2 / 29, hours{24} - milliseconds{1}).has_value());
}

TEST_CASE("arithmetic keeps the offset, a change of offset keeps the moment") {
    const DateTime evening = *DateTime::fromCivil(
        2026y / 12 / 31, hours{23} + minutes{59} + seconds{59} + milliseconds{500},
        seconds{-5 * 3600});
    // 23:59:59.500 plus 600 ms is 00:00:00.100 on 1 January 2027, still five hours west.
    const DateTime later = evening.plus(milliseconds{600});
    CHECK(later.utcOffset() == seconds{-5 * 3600});
    CHECK(later.year() == 2027);
    CHECK(later.month() == 1);
    CHECK(later.day() == 1);
    CHECK(later.millisecond() == 100);
    CHECK(later.msSinceEpoch() - evening.msSinceEpoch() == 600);

    // Five hours are added to the reading: 23:59:59.500 on 31 December becomes 04:59:59.500 on 1
    // January.
    const DateTime inUtc = evening.withOffset(seconds{0});
    CHECK(inUtc.utc() == evening.utc());
    CHECK(inUtc.day() == 1);
    CHECK(inUtc.hour() == 4);
    // The same moment read at another offset is another reading.
    CHECK(inUtc != evening);
    CHECK(evening.plus(milliseconds{0}) == evening);
}

TEST_CASE("the default reading is the epoch in UTC") {
    const DateTime epoch;
    CHECK(epoch.utc() == UtcTime{});
    CHECK(epoch.utcOffset() == seconds{0});
    CHECK(epoch.year() == 1970);
    CHECK(epoch.dayOfWeek() == 4);
}
