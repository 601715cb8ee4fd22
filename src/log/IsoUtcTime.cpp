#include "IsoUtcTime.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

namespace quellmoor::log {

namespace {
// Stands for each UTF-16 unit of a character beyond ASCII: the fields' places count in them,
// and no such character is a digit, a separator or a mark here.
constexpr char BeyondAscii = '\x80';

// The text with every character beyond ASCII as one BeyondAscii a UTF-16 unit, so that a
// field's place is counted as it always was; nothing for bytes that are not UTF-8.
std::optional<std::string> unitsOf(std::string_view utf8) {
    std::string units;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        if (lead >= 0x80 && (lead < 0xc2 || lead > 0xf4 || at + length > utf8.size()))
            return std::nullopt;
        if (lead < 0x80)
            units += char(lead);
        else
            units.append(length == 4 ? 2 : 1, BeyondAscii);
        at += length;
    }
    return units;
}

// A field of ASCII digits alone, at least one, that 64 bits hold.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    constexpr std::uint64_t Most = ~std::uint64_t(0);
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = std::uint64_t(c - '0');
        if (c < '0' || c > '9' || value > (Most - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Punctuation by the character's Unicode category, of the ASCII characters: not $ + < = > ^ `
// | ~, which are symbols.
bool isPunctuation(char c) {
    return std::string_view("!\"#%&'()*,-./:;?@[\\]_{}").find(c) != std::string_view::npos;
}

std::optional<std::chrono::year_month_day> dateOf(std::string_view text) {
    if (!isPunctuation(text[4]) || !isPunctuation(text[7]))
        return std::nullopt;
    const auto year = wholeNumber(text.substr(0, 4));
    const auto month = wholeNumber(text.substr(5, 2));
    const auto day = wholeNumber(text.substr(8, 2));
    if (!year || !month || !day || *year == 0 || *year > 9999)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(int(*year)),
                                           std::chrono::month(unsigned(*month)),
                                           std::chrono::day(unsigned(*day))};
    if (!date.ok())
        return std::nullopt;
    return date;
}

struct TimeOfDay {
    std::uint64_t hour = 0, minute = 0, second = 0, ms = 0;
};

// The fraction after the last field: of an hour, a minute or a second, as that field is.
std::optional<double> fractionOf(std::string_view& text) {
    const std::size_t dot = text.find('.');
    const std::size_t comma = text.find(',');
    const std::size_t mark = dot != std::string_view::npos ? dot : comma;
    if (mark == std::string_view::npos)
        return 0.0;
    const std::string_view tail = text.substr(mark + 1);
    if ((dot != std::string_view::npos && tail.find('.') != std::string_view::npos) ||
        tail.find(',') != std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint64_t> digits = wholeNumber(tail);
    if (!digits)
        return std::nullopt;
    text = text.substr(0, mark);
    return double(*digits) * std::pow(0.1, double(tail.size()));
}

std::optional<TimeOfDay> timeOf(std::string_view text) {
    const bool hasFraction = text.find_first_of(".,") != std::string_view::npos;
    std::optional<double> fraction = fractionOf(text);
    if (!fraction || text.size() < 2 || text.size() > 8)
        return std::nullopt;
    TimeOfDay time;
    const auto hour = wholeNumber(text.substr(0, 2));
    if (!hour || *hour > 24)
        return std::nullopt;
    time.hour = *hour;
    if (text.size() > 2) {
        const auto minute = text[2] == ':' && text.size() >= 5 ? wholeNumber(text.substr(3, 2))
                                                               : std::optional<std::uint64_t>();
        if (!minute || *minute > 59)
            return std::nullopt;
        time.minute = *minute;
    } else if (hasFraction) {
        *fraction *= 60;
        time.minute = std::uint64_t(*fraction);
        *fraction -= double(time.minute);
    }
    if (text.size() > 5) {
        const auto second = text[5] == ':' && text.size() == 8 ? wholeNumber(text.substr(6, 2))
                                                               : std::optional<std::uint64_t>();
        if (!second || *second > 60)
            return std::nullopt;
        time.second = *second;
    } else if (hasFraction) {
        *fraction *= 60;
        time.second = std::uint64_t(*fraction);
        *fraction -= double(time.second);
    }
    time.ms = hasFraction ? std::uint64_t(1000 * *fraction + 0.5) : 0;
    if (time.ms == 1000) {
        // Rounded up into the next second, and on into the next day if it comes to 24:00.
        time.ms = 0;
        if (++time.second == 60) {
            time.second = 0;
            if (++time.minute == 60) {
                time.minute = 0;
                ++time.hour;
            }
        }
    }
    return time;
}
} // namespace

std::optional<base::UtcTime> isoUtcTimeOf(std::string_view utf8) {
    const std::optional<std::string> units = unitsOf(utf8);
    if (!units || units->size() < 12 || units->back() != 'Z')
        return std::nullopt;
    const std::string_view text(*units);
    const char separator = text[10];
    if (separator != 'T' && separator != 't' && separator != ' ')
        return std::nullopt;
    const auto date = dateOf(text);
    const auto time = timeOf(text.substr(11, text.size() - 12));
    if (!date || !time)
        return std::nullopt;
    using namespace std::chrono;
    const bool endOfDay =
        time->hour == 24 && time->minute == 0 && time->second == 0 && time->ms == 0;
    if (!endOfDay && (time->hour > 23 || time->minute > 59 || time->second > 59 || time->ms > 999))
        return std::nullopt;
    return sys_days(*date) + hours(time->hour) + minutes(time->minute) + seconds(time->second) +
           milliseconds(time->ms);
}

} // namespace quellmoor::log
