/*
 * Checks the way from a UTC moment to the local clock, through localTimeAt, and the way back,
 * through localTimeFromCivil. One table of moments drives both, and separate cases cover the half
 * hours that a clock change repeats or skips. The zone is state of the whole process, so each test
 * holds a ZoneForTest while it converts.
 */
#include "platform/linux/LocalTime.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using quellmoor::base::DateTime;
using quellmoor::base::UtcTime;
using namespace quellmoor::platform;
using namespace std::chrono;

namespace {
// Puts the process into a zone for one test and back into the one it came with.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) {
        // Copied before setenv runs, which may overwrite or free the text that getenv points to.
        if (const char* before = std::getenv("TZ"))
            before_ = before;
        setenv("TZ", zone, 1);
        reloadLocalZone();
    }
    // A TZ that was not set is removed again, not left empty, because the two mean different
    // zones. Nested objects have to end in reverse order, as scopes do, so that each restores the
    // zone around it.
    ~ZoneForTest() {
        if (before_)
            setenv("TZ", before_->c_str(), 1);
        else
            unsetenv("TZ");
        reloadLocalZone();
    }
    // A copy would put the old zone back a second time, perhaps while another object's zone is in
    // use.
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    std::optional<std::string> before_;
};

UtcTime atSecond(std::int64_t secondsSinceEpoch) {
    return UtcTime(seconds{secondsSinceEpoch});
}

constexpr int Hour = 3600;

struct Moment {
    const char* name;
    const char* zone;
    // Needs 64 bits: the row for the year 9999 holds 253385064000.
    std::int64_t utcSeconds;
    // Positive east of UTC. A POSIX zone string counts the other way, so "XYZ5" lies five hours
    // west and expects -18000.
    int offsetSeconds;
    int day, hour, minute, second;
    // The local clock shows this time twice, and this is the second time.
    bool shownAgain = false;
};

// The transitions of 2026 (Berlin: March 29 and October 25 at 01:00 UTC; New York: March 8 at
// 07:00 UTC), a second either side.
constexpr std::array Moments{
    Moment{"Berlin, winter", "Europe/Berlin", 1768478400, Hour, 15, 13, 0, 0},
    Moment{"Berlin, summer", "Europe/Berlin", 1784116800, 2 * Hour, 15, 14, 0, 0},
    Moment{"Berlin, last second before summer time", "Europe/Berlin", 1774745999, Hour, 29, 1, 59,
           59},
    Moment{"Berlin, first second of summer time", "Europe/Berlin", 1774746000, 2 * Hour, 29, 3, 0,
           0},
    Moment{"Berlin, last second of summer time", "Europe/Berlin", 1792889999, 2 * Hour, 25, 2, 59,
           59},
    Moment{"Berlin, first second back in winter time", "Europe/Berlin", 1792890000, Hour, 25, 2, 0,
           0, true},
    Moment{"Berlin, year 9999 keeps the rule", "Europe/Berlin", 253385064000, 2 * Hour, 15, 14, 0,
           0},
    Moment{"New York, before the change", "America/New_York", 1772953140, -5 * Hour, 8, 1, 59, 0},
    Moment{"New York, after the change", "America/New_York", 1772953200, -4 * Hour, 8, 3, 0, 0},
    Moment{"UTC", "UTC", 1774746000, 0, 29, 1, 0, 0},
    Moment{"a fixed POSIX zone west of UTC", "XYZ5", 1774746000, -5 * Hour, 28, 20, 0, 0},
};
} // namespace

TEST_CASE("a moment reads with the offset its zone keeps at that moment") {
    for (const Moment& moment : Moments) {
        CAPTURE(std::string(moment.name));
        const ZoneForTest zone(moment.zone);
        // The 125 ms show that the fraction of a second survives, and that msSinceEpoch counts
        // from UTC without the offset added.
        const DateTime local = localTimeAt(atSecond(moment.utcSeconds) + milliseconds{125});
        CHECK(local.utcOffsetSeconds() == moment.offsetSeconds);
        CHECK(local.msSinceEpoch() == moment.utcSeconds * 1000 + 125);
        CHECK(local.day() == moment.day);
        CHECK(local.hour() == moment.hour);
        CHECK(local.minute() == moment.minute);
        CHECK(local.second() == moment.second);
        CHECK(local.millisecond() == 125);
    }
}

TEST_CASE("a local date and time reads back as the moment that shows it") {
    for (const Moment& moment : Moments) {
        CAPTURE(std::string(moment.name));
        const ZoneForTest zone(moment.zone);
        const DateTime local = localTimeAt(atSecond(moment.utcSeconds));
        const std::optional<DateTime> back =
            localTimeFromCivil(local.date(), local.timeOfDay().to_duration());
        REQUIRE(back.has_value());
        // A date and time alone cannot tell the two showings apart, so the first is expected. The
        // moment 1792890000 shows 02:00 in winter time but comes back as 1792886400, the 02:00 of
        // summer time one hour earlier.
        if (moment.shownAgain)
            CHECK(*back == localTimeAt(local.utc() - hours{1}));
        else
            CHECK(*back == local);
    }
}

TEST_CASE("local times around Berlin's changes of offset") {
    const ZoneForTest zone("Europe/Berlin");
    SUBCASE("twice shown, the first showing is taken") {
        // The first 02:30 is 00:30 UTC, 1800 seconds before the change at 1792890000. The second
        // would be 1792891800, at an offset of one hour.
        const auto back = localTimeFromCivil(2026y / 10 / 25, hours{2} + minutes{30});
        REQUIRE(back.has_value());
        CHECK(back->utc() == atSecond(1792888200));
        CHECK(back->utcOffsetSeconds() == 2 * Hour);
    }
    SUBCASE("never shown, the time lies as far past the jump as past its start") {
        // The clock jumps from 02:00 to 03:00 at 1774746000. 02:30 is 30 minutes past the start of
        // the gap, so the result is 1800 seconds after the jump and shows 03:30.
        const auto back = localTimeFromCivil(2026y / 3 / 29, hours{2} + minutes{30});
        REQUIRE(back.has_value());
        CHECK(back->utc() == atSecond(1774747800));
        CHECK(back->utcOffsetSeconds() == 2 * Hour);
        CHECK(back->hour() == 3);
        CHECK(back->minute() == 30);
    }
    SUBCASE("a day that does not exist") {
        CHECK_FALSE(localTimeFromCivil(2026y / 2 / 29, hours{12}).has_value());
    }
}

TEST_CASE("a change of zone shows once the zone is loaded again") {
    const ZoneForTest berlin("Europe/Berlin");
    const UtcTime moment = atSecond(1768478400);
    CHECK(localTimeAt(moment).utcOffsetSeconds() == Hour);
    {
        // Saves Berlin as the zone to return to, and its end at the closing brace brings Berlin
        // back for the last check.
        const ZoneForTest kolkata("Asia/Kolkata");
        CHECK(localTimeAt(moment).utcOffsetSeconds() == 5 * Hour + 30 * 60);
    }
    CHECK(localTimeAt(moment).utcOffsetSeconds() == Hour);
}
