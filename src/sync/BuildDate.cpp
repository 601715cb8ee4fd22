/*
 * Parses the build day from its macro text on first use and keeps it; text that fails any step
 * ends as a zeroed date, whose month 0 makes ok() false.
 */
#include "BuildDate.h"

#include <string_view>

namespace quellmoor::sync {

namespace {
// The value of `count` ASCII digits at `from`, or -1.
int digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    // Lets the caller read all three fields before it has checked the length: "2024-1" gives -1
    // for the month instead of reading past the end.
    if (from + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}
} // namespace

std::chrono::year_month_day BuildInfo::readIsoDate(const char* text) {
    const std::string_view iso(text);
    const int year = digitsAt(iso, 0, 4);
    const int month = digitsAt(iso, 5, 2);
    const int day = digitsAt(iso, 8, 2);
    // The size test must come first, as it keeps iso[4] and iso[7] in range.
    const bool laidOut = iso.size() == 10 && iso[4] == '-' && iso[7] == '-';
    // Year 0 is no year of the calendar the dates are read in.
    if (!laidOut || year <= 0 || month < 0 || day < 0)
        return {};
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(day))};
    // Digits alone prove no day: 2023-02-29 gets this far and is turned down here.
    return date.ok() ? date : std::chrono::year_month_day{};
}

std::chrono::year_month_day BuildInfo::buildDate() {
    static const std::chrono::year_month_day date = readIsoDate(QUELLMOOR_BUILD_DATE);
    return date;
}

} // namespace quellmoor::sync
