/*
 * Answers questions about a locale's names, time format and separators by asking Windows anew at
 * each call; only the locale's name is kept. Most texts come through item(), which measures,
 * fetches, trims and makes visible. The time separator takes a longer way: the format string is
 * cut into fields with the text after each, and the texts around the minutes are compared.
 */
#include "WindowsLocale.h"

#include "WideText.h"

#include "platform/VisibleTextUtf8.h"

#include <windows.h>

#include <vector>

namespace quellmoor::platform::windows {

namespace {
constexpr char DefaultSeparator[] = ":";
constexpr unsigned Utf8CodePage = 65001;
constexpr int DaysPerWeek = 7;
constexpr int MonthsPerYear = 12;
constexpr int HoursPerDay = 24;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerMinute = 60;

bool isTimeOfDay(int hour, int minute, int second) {
    return hour >= 0 && hour < HoursPerDay && minute >= 0 && minute < MinutesPerHour &&
           second >= 0 && second < SecondsPerMinute;
}

// The literal texts of a time format between its fields, each field's letter with the text
// that follows it up to the next field.
struct Field {
    char letter = 0;
    std::string textAfter;
};

// A run of one letter is a single field, and quoted text is literal even where it holds field
// letters. "HH'h'mm:ss" gives h followed by "h", m followed by ":" and s followed by nothing.
std::vector<Field> fieldsOf(const std::string& format) {
    std::vector<Field> fields;
    for (std::size_t at = 0; at < format.size();) {
        const char c = format[at];
        if (c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't') {
            // The 12-hour and 24-hour letters both count as hours, so the search for h, m, s need
            // not tell them apart.
            fields.push_back({c == 'H' ? 'h' : c, {}});
            while (at < format.size() && format[at] == c)
                ++at;
            continue;
        }
        std::string literal;
        if (c == '\'') {
            const std::size_t end = format.find('\'', at + 1);
            // A quote that is never closed takes the rest of the format as its text.
            literal = format.substr(at + 1, end == std::string::npos ? end : end - at - 1);
            at = end == std::string::npos ? format.size() : end + 1;
        } else {
            literal = std::string(1, c);
            ++at;
        }
        // Text before the first field belongs to no field and is dropped.
        if (!fields.empty())
            fields.back().textAfter += literal;
    }
    return fields;
}
} // namespace

WindowsLocale::WindowsLocale(const std::string& localeName) : name_(wideFromUtf8(localeName)) {}

// Asked twice, as Windows wants it: for the size, then for the text.
std::optional<std::string> WindowsLocale::item(unsigned long type) const {
    // An empty name_ stands for the user's locale; longTimeText() makes the same choice.
    const wchar_t* locale = name_.empty() ? LOCALE_NAME_USER_DEFAULT : name_.c_str();
    const int needed = GetLocaleInfoEx(locale, type, nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::wstring text(std::size_t(needed), L'\0');
    const int written = GetLocaleInfoEx(locale, type, text.data(), needed);
    if (written <= 0)
        return std::nullopt;
    // The count Windows returns includes the terminating null: "Monday" is reported as 7 and kept
    // as 6. A text that is empty in the locale comes back as an empty string, not as a failure.
    text.resize(std::size_t(written - 1));
    return VisibleText::visible(utf8FromWide(text));
}

std::string WindowsLocale::dayName(int dayOfWeek) const {
    if (dayOfWeek < 1 || dayOfWeek > DaysPerWeek)
        return {};
    // Windows' day names start with Monday, so 1 is Monday and 7 is Sunday.
    return item(LOCALE_SDAYNAME1 + unsigned(dayOfWeek - 1)).value_or(std::string());
}

std::string WindowsLocale::monthName(int month) const {
    if (month < 1 || month > MonthsPerYear)
        return {};
    return item(LOCALE_SMONTHNAME1 + unsigned(month - 1)).value_or(std::string());
}

std::string WindowsLocale::longTimeFormat() const {
    return item(LOCALE_STIMEFORMAT).value_or(std::string());
}

std::string WindowsLocale::timeSeparator() const {
    const std::string separator = fieldSeparatorOf(longTimeFormat());
    // A failed query also ends here, since its empty format has no separator.
    return separator.empty() ? DefaultSeparator : separator;
}

// Needs hours, minutes and seconds as neighbours in that order. "h:mm:ss tt" gives ":", the text
// before tt playing no part; "HH'h'mm:ss" gives an empty string, as "h" and ":" differ.
std::string WindowsLocale::fieldSeparatorOf(const std::string& format) {
    const std::vector<Field> fields = fieldsOf(format);
    for (std::size_t i = 0; i + 2 < fields.size(); ++i) {
        if (fields[i].letter == 'h' && fields[i + 1].letter == 'm' && fields[i + 2].letter == 's')
            return fields[i].textAfter == fields[i + 1].textAfter ? fields[i].textAfter
                                                                  : std::string();
    }
    return {};
}

std::string WindowsLocale::longTimeText(int hour, int minute, int second) const {
    // Checked before the casts to WORD, which would turn -1 into 65535. A leap second's 60 is
    // turned down too and gives an empty text.
    if (!isTimeOfDay(hour, minute, second))
        return {};
    SYSTEMTIME time{};
    // Only the time is formatted; the date merely completes the structure with a valid day.
    time.wYear = 2000;
    time.wMonth = 1;
    time.wDay = 1;
    time.wHour = WORD(hour);
    time.wMinute = WORD(minute);
    time.wSecond = WORD(second);
    const wchar_t* locale = name_.empty() ? LOCALE_NAME_USER_DEFAULT : name_.c_str();
    const int needed = GetTimeFormatEx(locale, 0, &time, nullptr, nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring text(std::size_t(needed), L'\0');
    const int written = GetTimeFormatEx(locale, 0, &time, nullptr, text.data(), needed);
    if (written <= 0)
        return {};
    text.resize(std::size_t(written - 1));
    return VisibleText::visible(utf8FromWide(text));
}

std::string WindowsLocale::characterSet() const {
    // This is the system's code page, whichever locale the object was made for.
    const unsigned codePage = GetACP();
    return codePage == Utf8CodePage ? "UTF-8" : "CP" + std::to_string(codePage);
}

std::optional<LocaleInfo::DecimalSeparators> WindowsLocale::decimalSeparators() const {
    const std::optional<std::string> monetary = item(LOCALE_SMONDECIMALSEP);
    const std::optional<std::string> numeric = item(LOCALE_SDECIMAL);
    // Both or nothing: a caller never gets one separator without the other.
    if (!monetary || !numeric)
        return std::nullopt;
    return DecimalSeparators{*monetary, *numeric};
}

} // namespace quellmoor::platform::windows
