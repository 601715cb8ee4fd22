#pragma once

#include "platform/LocaleInfo.h"

#include <string>

namespace quellmoor::platform::windows {

// Day and month names, the long time format and the decimal separators of a Windows locale
// (GetLocaleInfoEx, GetTimeFormatEx), the user's own unless one is named. Every text is made
// visible (VisibleText): a control character in the locale's data is \xHH.
class WindowsLocale : public LocaleInfo {
public:
    // The user's locale.
    WindowsLocale() = default;
    // A locale by its name, e.g. "de-DE"; one that Windows does not know fails every query:
    // names are empty and there are no decimal separators.
    explicit WindowsLocale(const std::string& localeName);

    std::string dayName(int dayOfWeek) const override;
    std::string monthName(int month) const override;
    // The one text between the hour, the minutes and the seconds of the long time format; ":"
    // when the format has none, or two different ones.
    std::string timeSeparator() const override;
    std::string longTimeText(int hour, int minute, int second) const override;
    // The system's ANSI code page, as "CP1252"; "UTF-8" for code page 65001.
    std::string characterSet() const override;
    std::optional<DecimalSeparators> decimalSeparators() const override;

    // The long time format as the locale gives it, e.g. "HH:mm:ss" or "h:mm:ss tt".
    std::string longTimeFormat() const;
    // The literal text both between the hours and the minutes and between the minutes and the
    // seconds of a Windows time format (quotes taken off); empty when the two differ.
    static std::string fieldSeparatorOf(const std::string& format);

private:
    // The locale's text of that kind, or nothing when the query fails.
    std::optional<std::string> item(unsigned long type) const;

    std::wstring name_; // empty: the user's
};

} // namespace quellmoor::platform::windows
