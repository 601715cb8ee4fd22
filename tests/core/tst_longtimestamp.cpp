#include "core/fakes/FakeLocale.h"
#include "log/LongTimestamp.h"

#include <doctest/doctest.h>

#include <chrono>
#include <string>

using quellmoor::base::DateTime;
using quellmoor::fakes::FakeLocale;
using quellmoor::log::longTimestamp;
using namespace std::chrono;

namespace {
// The civil date and time a clock shows, here at an offset of an hour and a half east, so that
// the stamp is seen to read the local time and not UTC.
DateTime local(year_month_day date, hours h, minutes m, seconds s) {
    return *DateTime::fromCivil(date, h + m + s, minutes{90});
}

struct Row {
    const char* name;
    DateTime local;
    const char* expected;
};
} // namespace

TEST_CASE("the long timestamp names the day and month and has a 12-hour time") {
    const Row rows[] = {
        {"morning", local(2024y / 3 / 7, 10h, 15min, 30s), "Thursday March 07 10:15:30 AM"},
        {"midnight", local(2024y / 1 / 5, 0h, 0min, 7s), "Friday January 05 12:00:07 AM"},
        {"noon", local(2024y / 1 / 5, 12h, 0min, 0s), "Friday January 05 12:00:00 PM"},
        {"evening", local(2026y / 12 / 31, 23h, 59min, 59s), "Thursday December 31 11:59:59 PM"},
        {"one pm", local(2026y / 9 / 30, 13h, 4min, 5s), "Wednesday September 30 01:04:05 PM"},
    };
    const FakeLocale locale;
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(longTimestamp(row.local, locale) == row.expected);
    }
}

TEST_CASE("the long timestamp uses the locale's time separator") {
    FakeLocale locale;
    locale.separator = ".";
    CHECK(longTimestamp(local(2024y / 3 / 7, 10h, 15min, 30s), locale) ==
          "Thursday March 07 10.15.30 AM");
}
