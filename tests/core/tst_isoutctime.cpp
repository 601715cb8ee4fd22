#include "log/IsoUtcTime.h"

#include <doctest/doctest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace quellmoor::log;
using namespace std::chrono;
namespace base = quellmoor::base;

namespace {
base::UtcTime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) +
           milliseconds(ms);
}
} // namespace

// Times that a line of JSON gives in a history this program did not write are read as they
// always were: ISO 8601's variants within reason, nothing else.
TEST_CASE("a UTC time is read as it always was") {
    struct Case {
        const char* text;
        std::optional<base::UtcTime> utc;
    };
    const std::vector<Case> cases{
        {"2026-03-01T00:00:00.123Z", at(2026, 3, 1, 0, 0, 0, 123)},
        {"2026-03-01T12Z", at(2026, 3, 1, 12)},
        {"2026-03-01T12:30Z", at(2026, 3, 1, 12, 30)},
        {"2026-03-01t12:00:00Z", at(2026, 3, 1, 12)},
        {"2026-03-01 12:00:00Z", at(2026, 3, 1, 12)},
        {"2026/03/01T12:00Z", at(2026, 3, 1, 12)},
        {"2024-02-29T00:00Z", at(2024, 2, 29)},
        // A fraction is of the last field given; a millisecond is rounded to the nearest.
        {"2026-03-01T12.5Z", at(2026, 3, 1, 12, 30)},
        {"2026-03-01T12:30.25Z", at(2026, 3, 1, 12, 30, 15)},
        {"2026-03-01T12:00:00,5Z", at(2026, 3, 1, 12, 0, 0, 500)},
        {"2026-03-01T12:00:00.0005Z", at(2026, 3, 1, 12, 0, 0, 1)},
        {"2026-03-01T12:00:00.0004999Z", at(2026, 3, 1, 12)},
        {"2026-03-01T12:59:59.9996Z", at(2026, 3, 1, 13)},
        // The end of a day is the start of the next.
        {"2026-03-01T24:00Z", at(2026, 3, 2)},
        {"2026-03-01T24:00:00.000Z", at(2026, 3, 2)},
        {"2026-03-01T23:59:59.9999Z", at(2026, 3, 2)},
        {"2026-03-01T23.99999999Z", at(2026, 3, 2)},
        {"9999-12-31T23:59:59.9996Z", at(10000, 1, 1)},
        {"2026-03-01T24:00:01Z", std::nullopt},
        {"2026-03-01T12:00:60Z", std::nullopt},
        {"2026-02-29T00:00Z", std::nullopt},
        {"0000-01-01T00:00Z", std::nullopt},
        {"10000-01-01T00:00Z", std::nullopt},
        // A symbol is no separator, as punctuation is.
        {"2026$03$01T12:00Z", std::nullopt},
        {"2026-03-01T12xZ", std::nullopt},
        {"2026-03-01T12:3Z", std::nullopt},
        {"2026-03-01T12:30:Z", std::nullopt},
        {"2026-03-01T12:00:6Z", std::nullopt},
        {"2026-03-01T1Z", std::nullopt},
        {"2026-03-01TZ", std::nullopt},
        {"2026-03-01Z", std::nullopt},
        {"2026-03-01T12:00:00.Z", std::nullopt},
        {"2026-03-01T12:00:00.1.2Z", std::nullopt},
        {"2026-03-01T12:00:00.1,2Z", std::nullopt},
        {"2026-03-01T12:00:00+01:00Z", std::nullopt},
        {"2026-03-01T12:00:00.000z", std::nullopt},
        {"2026-03-01T12:00:00.123", std::nullopt},
        {" 2026-03-01T12:00Z", std::nullopt},
        {"2026-03-01T12:00 Z", std::nullopt},
        {"2026-03-01T\xc3\xa9:00Z", std::nullopt},
        {"2026-03-01T12:00:00.\xff", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        INFO(c.text);
        CHECK(isoUtcTimeOf(c.text) == c.utc);
    }
}
