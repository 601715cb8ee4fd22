/*
 * Supplies fixed day and month names, plus a time separator and character set that a test can
 * change through public fields, for code that needs no long time format or decimal separators.
 */
#pragma once

#include "platform/LocaleInfo.h"

#include <array>
#include <string>

namespace quellmoor::fakes {

// English names and ':' between hours, minutes and seconds, in UTF-8.
class FakeLocale : public platform::LocaleInfo {
public:
    // Takes 1 for Monday to 7 for Sunday; the range check keeps the index inside the table and
    // yields an empty string otherwise.
    std::string dayName(int dayOfWeek) const override {
        static const std::array<const char*, 7> names{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};
        return dayOfWeek >= 1 && dayOfWeek <= 7 ? names[dayOfWeek - 1] : "";
    }
    std::string monthName(int month) const override {
        static const std::array<const char*, 12> names{
            "January", "February", "March",     "April",   "May",      "June",
            "July",    "August",   "September", "October", "November", "December"};
        return month >= 1 && month <= 12 ? names[month - 1] : "";
    }
    std::string timeSeparator() const override { return separator; }
    // Empty for any time.
    std::string longTimeText(int, int, int) const override { return {}; }
    std::string characterSet() const override { return charset; }
    // Always nullopt, so callers see a locale that cannot tell its separators.
    std::optional<DecimalSeparators> decimalSeparators() const override { return std::nullopt; }

    std::string separator = ":";
    std::string charset = "UTF-8";
};

} // namespace quellmoor::fakes
