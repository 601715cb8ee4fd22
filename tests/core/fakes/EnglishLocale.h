/*
 * Gives tests a locale with fixed English names and a 12-hour clock that does not depend on the
 * machine's settings. The public fields feed the query methods, so a test changes an answer by
 * assigning to a field, even between calls.
 */
#pragma once

#include "platform/LocaleInfo.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>

namespace quellmoor::fakes {

// English names, ':' as the time separator, a 12-hour long time format ("2:05:09 PM").
class EnglishLocale : public platform::LocaleInfo {
public:
    // Days count from 1 for Monday to 7 for Sunday; any other number gives an empty string.
    std::string dayName(int dayOfWeek) const override {
        static const std::array<const char*, 7> names{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};
        return dayOfWeek >= 1 && dayOfWeek <= 7 ? names[std::size_t(dayOfWeek - 1)] : "";
    }
    std::string monthName(int month) const override {
        static const std::array<const char*, 12> names{
            "January", "February", "March",     "April",   "May",      "June",
            "July",    "August",   "September", "October", "November", "December"};
        return month >= 1 && month <= 12 ? names[std::size_t(month - 1)] : "";
    }
    std::string timeSeparator() const override { return separator; }
    std::string longTimeText(int hour, int minute, int second) const override {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int shownHour = hour % 12 == 0 ? 12 : hour % 12;
        // Room for two two-digit numbers and a separator of up to 11 bytes; snprintf cuts off
        // more.
        char minutesAndSeconds[16];
        std::snprintf(minutesAndSeconds, sizeof minutesAndSeconds, "%02d%s%02d", minute,
                      separator.c_str(), second);
        // The hour has no leading zero: 0, 5, 9 gives "12:05:09 AM".
        return std::to_string(shownHour) + separator + minutesAndSeconds +
               (hour < 12 ? " AM" : " PM");
    }
    std::string characterSet() const override { return charset; }
    std::optional<DecimalSeparators> decimalSeparators() const override {
        if (failQueries)
            return std::nullopt;
        return DecimalSeparators{monetarySeparator, numericSeparator};
    }

    std::string separator = ":";
    std::string monetarySeparator = ".";
    std::string numericSeparator = ".";
    std::string charset = "UTF-8";
    // Makes decimalSeparators return nullopt, whatever the two separator fields hold.
    bool failQueries = false;
};

} // namespace quellmoor::fakes
