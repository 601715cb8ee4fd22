#pragma once

#include <optional>
#include <string>

namespace quellmoor::platform {

class LocaleInfo {
public:
    // Either may be empty: the C locales have no monetary one.
    struct DecimalSeparators {
        std::string monetary;
        std::string numeric;
    };

    virtual ~LocaleInfo() = default;
    // Every text below is UTF-8 and goes into the log and the window as it is, so none holds a
    // control character: the locale's data is outside text, shown as VisibleText shows it.

    // Full names in the user's locale: dayOfWeek 1 (Monday) to 7, month 1 to 12.
    virtual std::string dayName(int dayOfWeek) const = 0;
    virtual std::string monthName(int month) const = 0;
    // The separator between hours, minutes and seconds.
    virtual std::string timeSeparator() const = 0;
    // A time of day (hour 0 to 23) in the user's long time format: no date, no zone. Empty for
    // a time that is none.
    virtual std::string longTimeText(int hour, int minute, int second) const = 0;
    // The name of the character set the user's locale writes 8-bit text in, e.g. "UTF-8" or
    // "ISO-8859-1".
    virtual std::string characterSet() const = 0;
    // The decimal separators of the user's locale; nothing when the locale cannot be asked.
    virtual std::optional<DecimalSeparators> decimalSeparators() const = 0;
};

} // namespace quellmoor::platform
