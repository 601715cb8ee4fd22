// The reading of a Daytime reply, bytes as they came, one character per byte; and the second
// of the day a deadline falls on.

#include "sync/BuildDate.h"
#include "sync/DaytimeReply.h"
#include "sync/SecondsFromNow.h"

#include <doctest/doctest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

using namespace quellmoor::sync;
using namespace std::chrono;
using quellmoor::base::DateTime;

namespace {
// A reply as the servers lay it out: newline, day number, date, time, health fields.
std::string reply(std::string_view date, std::string_view time) {
    return "\n61117 " + std::string(date) + ' ' + std::string(time) + " 00 0 0 123.4 UTC(NIST) *\n";
}

// A UTC date and time of day as a server names it.
struct Named {
    int year, month, day, hour, minute, second;
};

year_month_day dateOf(int y, int m, int d) {
    return year(y) / month(unsigned(m)) / day(unsigned(d));
}

constexpr year_month_day NoDay{};
const year_month_day Build = dateOf(2026, 12, 18);
} // namespace

TEST_CASE("the fields are at fixed positions") {
    const std::string text = "ABCDEF 02-03-07 12:34:56 tail";
    CHECK(DaytimeReply::dateText(text) == "02-03-07");
    CHECK(DaytimeReply::timeText(text) == "12:34:56");
}

TEST_CASE("a reply's date and time in UTC") {
    struct Row {
        const char* name;
        std::string netTime;
        year_month_day earliest;
        std::optional<Named> expected; // none: unusable
    };
    const std::array Rows{
        Row{"usable", reply("26-12-18", "10:12:20"), Build, Named{2026, 12, 18, 10, 12, 20}},
        Row{"blank-led fields", "xxxxxx 02-03-07 12:34:56", dateOf(2000, 1, 1),
            Named{2002, 3, 7, 12, 34, 56}},
        Row{"year 13 is a year", reply("13-10-25", "00:00:00"), dateOf(2010, 1, 1),
            Named{2013, 10, 25, 0, 0, 0}},
        Row{"30 in the late 2020s", reply("30-01-01", "00:00:00"), Build,
            Named{2030, 1, 1, 0, 0, 0}},
        Row{"00-02-29 after a build of 2000", reply("00-02-29", "12:00:00"), dateOf(2000, 1, 1),
            Named{2000, 2, 29, 12, 0, 0}},
        Row{"31 November", reply("26-11-31", "10:00:00"), Build, std::nullopt},
        Row{"29 February 2027", reply("27-02-29", "10:00:00"), Build, std::nullopt},
        Row{"month 13", reply("26-13-01", "10:00:00"), Build, std::nullopt},
        Row{"month 0", reply("26-00-01", "10:00:00"), Build, std::nullopt},
        Row{"hour 24", reply("26-12-18", "24:00:00"), Build, std::nullopt},
        Row{"second 60", reply("26-12-18", "23:59:60"), Build, std::nullopt},
        Row{"minute 60", reply("26-12-18", "23:60:00"), Build, std::nullopt},
        Row{"short", "\n61117 26-12-18 10:1", Build, std::nullopt},
        Row{"empty", "", Build, std::nullopt},
        Row{"other layout", "Fri Dec 18 10:12:20 2026\r\n", Build, std::nullopt},
        Row{"letters in date", reply("2a-12-18", "10:12:20"), Build, std::nullopt},
        Row{"line end inside the time field", "\n61117 26-12-18 1:02:03\n", Build, std::nullopt},
        Row{"line end inside the date field", "\n61117 26-1-18\n10:12:20", Build, std::nullopt},
        Row{"no earliest day", reply("26-12-18", "10:12:20"), NoDay, std::nullopt},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        const std::optional<DateTime> value = DaytimeReply::readUtc(row.netTime, row.earliest);
        REQUIRE(value.has_value() == row.expected.has_value());
        if (!value)
            continue;
        const Named& named = *row.expected;
        CHECK(value->utcOffsetSeconds() == 0);
        CHECK(value->date() == dateOf(named.year, named.month, named.day));
        CHECK(value->hour() == named.hour);
        CHECK(value->minute() == named.minute);
        CHECK(value->second() == named.second);
        CHECK(value->millisecond() == 0);
    }
}

// The century comes from the reply's day number when it names the same YY-MM-DD, and
// otherwise from the hundred years that start on the day of the build; never from the
// local clock, which is not asked at all.
TEST_CASE("the century") {
    const auto nist = [](std::string_view dayNumber, std::string_view date) {
        return "\n" + std::string(dayNumber) + ' ' + std::string(date) +
               " 10:12:20 00 0 0  50.0 UTC(NIST) * \n";
    };
    const auto bare = [](std::string_view date) {
        return "xxxxxx " + std::string(date) + " 10:12:20";
    };
    struct Row {
        const char* name;
        std::string netTime;
        year_month_day expected; // not ok(): unusable
    };
    const std::array Rows{
        Row{"day number agrees", nist("61392", "26-12-18"), dateOf(2026, 12, 18)},
        Row{"day number a century past the window", nist("97916", "26-12-18"),
            dateOf(2126, 12, 18)},
        Row{"day number beyond the window's end", nist("99177", "30-06-01"), dateOf(2130, 6, 1)},
        Row{"day number before the build", nist("61391", "26-12-17"), NoDay},
        Row{"day number of 29 February 2000, before the build", nist("51603", "00-02-29"), NoDay},
        Row{"day number without the line feed", "61391 26-12-17 10:12:20 00 0 0  50.0 UTC(NIST) *",
            NoDay},
        Row{"day number a day off: the window", nist("61393", "26-12-18"), dateOf(2026, 12, 18)},
        Row{"day number of another century's next day: the window", nist("97917", "26-12-18"),
            dateOf(2026, 12, 18)},
        Row{"the build day", bare("26-12-18"), dateOf(2026, 12, 18)},
        Row{"the day before the build: the next century", bare("26-12-17"), dateOf(2126, 12, 17)},
        Row{"99 after the build", bare("99-12-31"), dateOf(2099, 12, 31)},
        Row{"00 after the build", bare("00-01-01"), dateOf(2100, 1, 1)},
        Row{"25: the window's last year", bare("25-12-18"), dateOf(2125, 12, 18)},
        Row{"00-02-29: 2100 has none", bare("00-02-29"), NoDay},
        Row{"four digits are no day number", nist("6139", "26-12-17"), dateOf(2126, 12, 17)},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        const std::optional<DateTime> value = DaytimeReply::readUtc(row.netTime, Build);
        REQUIRE(value.has_value() == row.expected.ok());
        if (value)
            CHECK(value->date() == row.expected);
    }
}

// H, the field after the leap digit L, in NIST's layout only.
TEST_CASE("the health digit") {
    const auto line = [](std::string_view health) {
        return "\n61392 26-12-18 10:12:20 00 0 " + std::string(health) + "  50.0 UTC(NIST) * \n";
    };
    struct Row {
        const char* name;
        std::string netTime;
        bool unhealthy;
    };
    const std::array Rows{
        Row{"healthy", line("0"), false},
        Row{"off by up to 5 s", line("1"), true},
        Row{"off by more", line("2"), true},
        Row{"failing", line("4"), true},
        Row{"leap digit set, healthy", "\n61392 26-12-18 10:12:20 00 1 0 123.4 UTC(NIST) *\n",
            false},
        Row{"ends after the label", "61392 26-12-18 10:12:20 00 0 3 50.0 UTC(NIST)", true},
        Row{"other label: not the layout", "\n61392 26-12-18 10:12:20 00 0 3  50.0 UTC(XYZ) * \n",
            false},
        Row{"no health fields", "\n61392 26-12-18 10:12:20 UTC(NIST) *\n", false},
        Row{"empty", "", false},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        CHECK(DaytimeReply::saysUnhealthy(row.netTime) == row.unhealthy);
        // An unhealthy server's time is not used; any other reply here is read as before.
        CHECK(DaytimeReply::readUtc(row.netTime, Build).has_value() ==
              (!row.unhealthy && row.netTime.size() >= 24));
    }
}

// The fields are read a character at a time: a blank is an ASCII blank and a digit an
// ASCII digit, wherever they stand. Text beyond ASCII comes as the bytes of its UTF-8.
TEST_CASE("blanks and digits are ASCII") {
    const auto line = [](std::string_view lead, std::string_view health, std::string_view tail) {
        return std::string(lead) + " 26-12-18 10:12:20 00 0 " + std::string(health) +
               "  50.0 UTC(NIST)" + std::string(tail);
    };
    const year_month_day named = dateOf(2126, 12, 18); // what day number 97916 names
    const year_month_day window = dateOf(2026, 12, 18);
    struct Row {
        const char* name;
        std::string netTime;
        year_month_day date; // not ok(): unusable
        bool unhealthy;
    };
    const std::array Rows{
        Row{"day number led by a tab", line("\t97916", "0", " *"), named, false},
        Row{"day number led by a carriage return", line("\r97916", "0", " *"), named, false},
        Row{"day number led by a form feed", line("\f97916", "0", " *"), named, false},
        Row{"day number led by a no-break space: no day number",
            line("\xa0"
                 "97916",
                 "0", " *"),
            window, false},
        Row{"day number led by a next-line control: no day number",
            line("\x85"
                 "97916",
                 "0", " *"),
            window, false},
        // Two bytes, so that the date stays where it stands.
        Row{"an Arabic-Indic digit is no digit", line("979\xd9\xa6", "0", " *"), window, false},
        Row{"a fullwidth health digit is no digit", line("\n97916", "\xef\xbc\x91", " *"), named,
            false},
        Row{"unhealthy, led by blanks of every kind", line("\t\n\v\f\r 97916", "1", " *"), NoDay,
            true},
        Row{"unhealthy, a tab after the label", line("97916", "1", "\t*"), NoDay, true},
        Row{"unhealthy, the label runs on: not the layout", line("97916", "1", "X"), named, false},
        Row{"unhealthy, a long advance",
            "97916 26-12-18 10:12:20 00 0 1 123456789012345678901234567890.0 UTC(NIST)", NoDay,
            true},
        // Bytes are never half of anything: after the blank that ends the label, whatever
        // follows leaves the layout as it is.
        Row{"unhealthy, then the bytes of half a surrogate pair",
            line("97916", "1", " \xed\xa0\x80"), NoDay, true},
        Row{"unhealthy, then a whole surrogate pair", line("97916", "1", " \xf0\x9f\x95\xb0"),
            NoDay, true},
        Row{"a one-digit month and day", "xxxxxx 27-1-8   10:12:20", dateOf(2027, 1, 8), false},
        Row{"a three-digit day", "xxxxxx 26-12-180 10:12:20", NoDay, false},
        Row{"a one-digit hour", "xxxxxx 26-12-18 9:12:20 ", window, false},
        Row{"a one-digit minute", "xxxxxx 26-12-18 09:1:20 ", NoDay, false},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        CHECK(DaytimeReply::saysUnhealthy(row.netTime) == row.unhealthy);
        const std::optional<DateTime> value = DaytimeReply::readUtc(row.netTime, Build);
        REQUIRE(value.has_value() == row.date.ok());
        if (value)
            CHECK(value->date() == row.date);
    }
}

// What the log keeps of a reply: printable ASCII as it came, every other byte as \xHH,
// at most 48 characters in all.
TEST_CASE("printable shows every byte") {
    struct Row {
        const char* name;
        std::string netTime;
        std::string shown;
    };
    std::string nulsThenGood(3000, '\0');
    nulsThenGood += "\n61117 26-03-05 10:00:03 00 0 0 123.4 UTC(NIST) * \n";
    std::string twelveNuls;
    for (int i = 0; i < 12; ++i)
        twelveNuls += "\\x00";
    const std::array Rows{
        Row{"control and Latin-1 bytes", "\n61117 26\x01-12\r\n\xe9",
            "\\x0a61117 26\\x01-12\\x0d\\x0a\\xe9"},
        Row{"backslash", "a\\b", "a\\\\b"},
        Row{"long text cut", std::string(100, 'x'), std::string(48, 'x')},
        // Garbage before a good line is what the log shows, as far as there is room.
        Row{"3000 NULs before a good line", nulsThenGood, twelveNuls},
        // A character is shown whole or not at all: no \x cut in two at the end.
        Row{"no shown byte cut in two", std::string(46, 'x') + '\0', std::string(46, 'x')},
        Row{"empty", "", ""},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        CHECK(DaytimeReply::printable(row.netTime) == row.shown);
    }
}

TEST_CASE("a line has ended once a line end follows some text") {
    struct Row {
        std::string received;
        bool ended;
    };
    const std::array Rows{
        Row{"", false},         Row{"\n", false},       Row{"\r\n\n", false}, Row{"\n61117", false},
        Row{"\n61117\n", true}, Row{"61117\r\n", true}, Row{"x\n", true},     Row{"\r\nx\r", false},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.received);
        CHECK(DaytimeReply::lineHasEnded(row.received) == row.ended);
    }
}

TEST_CASE("seconds from now") {
    struct Row {
        const char* name;
        double timeOfDay;
        int expected;
    };
    constexpr std::array Rows{
        Row{"100.4", 100.4, 105},
        Row{"100.5 half to even", 100.5, 105},
        Row{"101.5 half to even", 101.5, 107},
        Row{"5.6 before midnight", 86400 - 5.6, 86399},
        Row{"5.4 before midnight", 86400 - 5.4, 0},
        Row{"0.3 before midnight", 86400 - 0.3, 5},
        Row{"midnight", 0.0, 5},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        CHECK(secondsFromTimeOfDay(row.timeOfDay, 5) == row.expected);
    }
}

// The time of day is the one the clock shows at its offset, not UTC's.
TEST_CASE("the time of day in seconds, with its fraction") {
    // 2026-03-05 00:30:00.250 UTC, read two hours west and five and a half hours east.
    constexpr std::int64_t Moment = 1772670600250;
    CHECK(timeOfDaySeconds(DateTime::fromMsSinceEpoch(Moment)) == 1800.25);
    CHECK(timeOfDaySeconds(DateTime::fromMsSinceEpoch(Moment, hours(-2))) == 81000.25);
    CHECK(timeOfDaySeconds(DateTime::fromMsSinceEpoch(Moment, minutes(330))) == 21600.25);
}

// The build's day comes from the build as text; one that is no day allows no reply at all.
TEST_CASE("the build's day read from its text") {
    struct Row {
        const char* text;
        year_month_day expected; // not ok(): no day
    };
    const std::array Rows{
        Row{"2026-12-18", dateOf(2026, 12, 18)},
        Row{"2000-02-29", dateOf(2000, 2, 29)},
        Row{"2100-02-29", NoDay},
        Row{"2026-13-01", NoDay},
        Row{"2026-00-10", NoDay},
        Row{"0000-01-01", NoDay},
        Row{"2026-12-18x", NoDay},
        Row{"2026-12-1", NoDay},
        Row{"2026/12/18", NoDay},
        Row{"", NoDay},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.text);
        const year_month_day date = BuildInfo::readIsoDate(row.text);
        CHECK(date.ok() == row.expected.ok());
        if (row.expected.ok())
            CHECK(date == row.expected);
    }
    CHECK(BuildInfo::buildDate().ok());
    CHECK(!DaytimeReply::readUtc(reply("26-12-18", "10:12:20"), BuildInfo::readIsoDate("x")));
}
