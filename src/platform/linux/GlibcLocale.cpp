/*
 * Turns the C library's locale data into visible UTF-8 names, separators and clock texts. Raw
 * values are read from the one locale_t in the handle, and shown() decodes them from the locale's
 * CODESET and makes control characters visible. The time format takes a longer path:
 * timeOfDayFormat() expands shorthands, drops zones and supplies seconds, and timeFormats() caches
 * the outcome with its separator. Formats stay in the locale's own bytes throughout, because
 * strftime_l takes them so; decoding comes last, on the finished text or separator.
 */
#include "GlibcLocale.h"

#include "SystemError.h"
#include "platform/VisibleTextUtf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace quellmoor::platform {

// Owns the locale_t. It stays null when newlocale fails, and freelocale must not be given null,
// hence the test.
struct GlibcLocale::Handle {
    locale_t locale = nullptr;
    ~Handle() {
        if (locale)
            freelocale(locale);
    }
};

namespace {
constexpr char DefaultSeparator[] = ":";
// Stands in for %r when the locale's T_FMT_AMPM is empty, as it is in many locales with a 24-hour
// clock.
constexpr char DefaultAmPmFormat[] = "%I:%M:%S %p";
constexpr char DefaultTimeFormat[] = "%H:%M:%S";
constexpr size_t TimeTextBufferSize = 256;
// No character set of the C library writes one byte as more than a few characters.
constexpr size_t MostBytesPerByte = 64;
constexpr int DaysPerWeek = 7;
constexpr int MonthsPerYear = 12;
constexpr int HoursPerDay = 24;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerMinute = 60;

// One strftime conversion: '%', flags, width, an E or O modifier, then its letter.
struct Conversion {
    // Both offsets index the format that was scanned, and no longer fit once that format is edited
    // before them.
    std::size_t start = 0;
    std::size_t end = 0; // one past the letter
    char letter = 0;
};

// strchr also matches the terminating NUL, so a NUL in the format has to be ruled out first.
bool isOneOf(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// Lists the conversions in the order they stand: "%-I:%M" gives {0, 3, 'I'} and {4, 6, 'M'}. One
// cut off at the end of the format, such as a lone '%', is left out.
std::vector<Conversion> conversionsIn(std::string_view format) {
    std::vector<Conversion> found;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        std::size_t j = i + 1;
        while (j < format.size() && isOneOf(format[j], "_-0^#"))
            ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            ++j;
        if (j < format.size() && (format[j] == 'E' || format[j] == 'O'))
            ++j;
        if (j >= format.size())
            break;
        found.push_back({i, j + 1, format[j]});
        // Scanning goes on after the letter, so "%%" counts as one conversion with the letter '%'
        // and its second '%' cannot begin another: "%%H" holds no hour.
        i = j;
    }
    return found;
}

// A leap second (60) is refused like any other value out of range.
bool isTimeOfDay(int hour, int minute, int second) {
    return hour >= 0 && hour < HoursPerDay && minute >= 0 && minute < MinutesPerHour &&
           second >= 0 && second < SecondsPerMinute;
}

bool isHour(char letter) {
    return isOneOf(letter, "HIkl");
}

// Both conversions must come from this same format, first before second. The result is a view into
// the format and lives no longer than it does.
std::string_view textBetween(std::string_view format, const Conversion& first,
                             const Conversion& second) {
    return format.substr(first.end, second.start - first.end);
}

// Replaces whole conversions, flags and modifier included, and copies the text between them
// unchanged. A replacement is not scanned again, so a %r inside amPmFormat cannot recurse.
std::string expanded(std::string_view format, std::string_view amPmFormat) {
    std::string result;
    std::size_t copied = 0;
    for (const Conversion& c : conversionsIn(format)) {
        std::string_view replacement;
        switch (c.letter) {
        case 'T':
        case 'X':
            replacement = DefaultTimeFormat;
            break;
        case 'R':
            replacement = "%H:%M";
            break;
        case 'r':
            replacement = amPmFormat.empty() ? std::string_view(DefaultAmPmFormat) : amPmFormat;
            break;
        default:
            continue;
        }
        result.append(format.substr(copied, c.start - copied)).append(replacement);
        copied = c.end;
    }
    return result.append(format.substr(copied));
}

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string trimmed(const std::string& text) {
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && isAsciiSpace(text[from]))
        ++from;
    while (to > from && isAsciiSpace(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

// Drops %Z and %z with one run of blanks beside them, the one before when there is one.
std::string withoutZone(std::string format) {
    // The offsets are taken once, so the conversions are erased from last to first: each erasure
    // moves only text behind the ones still to be visited.
    const std::vector<Conversion> conversions = conversionsIn(format);
    for (auto it = conversions.crbegin(); it != conversions.crend(); ++it) {
        if (it->letter != 'Z' && it->letter != 'z')
            continue;
        std::size_t from = it->start;
        std::size_t to = it->end;
        while (from > 0 && format[from - 1] == ' ')
            --from;
        // With no blank before the zone, those after it go instead: "%Z %H:%M" becomes "%H:%M",
        // while "%H:%M %Z" loses the blank in front.
        if (from == it->start)
            while (to < format.size() && format[to] == ' ')
                ++to;
        format.erase(from, to - from);
    }
    return trimmed(format);
}

// Puts the seconds straight after the minutes, ahead of any AM/PM mark: "%I.%M %p" becomes
// "%I.%M.%S %p". A format with no minutes has no place for them and is given up for the default.
std::string withSeconds(std::string format) {
    const std::vector<Conversion> conversions = conversionsIn(format);
    auto has = [&](char letter) {
        return std::any_of(conversions.begin(), conversions.end(),
                           [letter](const Conversion& c) { return c.letter == letter; });
    };
    if (has('S'))
        return format;
    auto minute = std::find_if(conversions.begin(), conversions.end(),
                               [](const Conversion& c) { return c.letter == 'M'; });
    if (minute == conversions.end())
        return DefaultTimeFormat;
    std::string separator = GlibcLocale::separatorOf(format);
    // Empty when the minutes do not directly follow an hour conversion, or follow it with nothing
    // between.
    if (separator.empty())
        separator = DefaultSeparator;
    // The seconds take the minutes' flags and modifier, e.g. %OM gives %OS.
    std::string seconds = format.substr(minute->start, minute->end - minute->start);
    seconds.back() = 'S';
    format.insert(minute->end, separator + seconds);
    return format;
}

// Cannot fail, as each ISO-8859-1 byte is the code point of the same number. From 0x80 up it takes
// two bytes: 0xE9 becomes 0xC3 0xA9.
std::string latin1AsUtf8(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += char(0xC0 | (byte >> 6));
            utf8 += char(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// The whole text through iconv, or nothing when some of it does not convert. One byte may
// stand for a cluster of several characters (TSCII), so a text that does not fit is converted
// anew into more room: a converter that holds a cluster half written is not resumed.
std::optional<std::string> convertedWhole(std::string_view text, const std::string& from) {
    iconv_t converter = iconv_open("UTF-8", from.c_str());
    if (converter == iconv_t(-1))
        return std::nullopt;
    std::string in(text);
    std::optional<std::string> result;
    // Room grows from 4 to 64 output bytes for each input byte, doubling, so there are at most
    // five attempts.
    for (std::size_t room = text.size() * 4; room <= text.size() * MostBytesPerByte; room *= 2) {
        // Returns the converter to its initial state, since the attempt before may have stopped
        // with a shift state or a character pending.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        std::string out(room, '\0');
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        std::size_t converted = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        // A converter may hold the last character back, waiting for an accent to join it
        // (TCVN5712-1): asked with no more input, it writes what it holds.
        if (converted != std::size_t(-1))
            converted = iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
        // Only a lack of room is worth another attempt. An invalid or cut-off sequence would fail
        // again, so it ends the loop with no result.
        if (converted == std::size_t(-1) && errno == E2BIG)
            continue;
        if (converted != std::size_t(-1)) {
            out.resize(out.size() - outLeft);
            result = std::move(out);
        }
        break;
    }
    iconv_close(converter);
    return result;
}
} // namespace

GlibcLocale::GlibcLocale() : handle_(std::make_unique<Handle>()) {
    // An empty name makes newlocale read the environment. It fails as a whole if one category's
    // locale is missing, and then every category falls back to "C".
    handle_->locale = newlocale(LC_ALL_MASK, "", nullptr);
    if (!handle_->locale)
        handle_->locale = newlocale(LC_ALL_MASK, "C", nullptr);
}

GlibcLocale::GlibcLocale(const std::string& localeName) : handle_(std::make_unique<Handle>()) {
    handle_->locale = newlocale(LC_ALL_MASK, localeName.c_str(), nullptr);
}

// Defined here, where Handle is complete, because unique_ptr needs the full type to delete it.
GlibcLocale::~GlibcLocale() = default;

bool GlibcLocale::isValid() const {
    return handle_->locale != nullptr;
}

std::string GlibcLocale::item(int nlItem) const {
    if (!isValid())
        return {};
    return nl_langinfo_l(nl_item(nlItem), handle_->locale);
}

std::string GlibcLocale::utf8Of(std::string_view localeText, const std::string& characterSet) {
    // UTF-8 skips the converter, which gives up on the first bad byte: the whole text would then
    // be read as ISO-8859-1 instead of losing just that byte.
    if (characterSet == "UTF-8" || localeText.empty())
        return utf8OrReplaced(localeText);
    const std::optional<std::string> converted = convertedWhole(localeText, characterSet);
    if (!converted)
        return latin1AsUtf8(localeText);
    return utf8OrReplaced(*converted);
}

// The locale's data is text from outside the program, as a server's reply is: whoever wrote
// the locale source may have put a line break or an escape sequence into a name, which would
// split a log entry or act on a terminal.
std::string GlibcLocale::shown(std::string_view localeText) const {
    return VisibleText::visible(utf8Of(localeText, item(CODESET)));
}

std::string GlibcLocale::characterSet() const {
    return item(CODESET);
}

// Monday, 1, reads DAY_1 + 1; Sunday, 7, wraps round to DAY_1 because 7 % 7 is 0. A number outside
// 1 to 7 gives an empty name.
std::string GlibcLocale::dayName(int dayOfWeek) const {
    if (dayOfWeek < 1 || dayOfWeek > DaysPerWeek)
        return {};
    // DAY_1 is Sunday; ours start on Monday.
    return shown(item(DAY_1 + dayOfWeek % DaysPerWeek));
}

std::string GlibcLocale::monthName(int month) const {
    if (month < 1 || month > MonthsPerYear)
        return {};
    return shown(item(MON_1 + month - 1));
}

const GlibcLocale::TimeFormats& GlibcLocale::timeFormats() const {
    const char* rawTime = isValid() ? nl_langinfo_l(T_FMT, handle_->locale) : "";
    const char* rawAmPm = isValid() ? nl_langinfo_l(T_FMT_AMPM, handle_->locale) : "";
    // The raw formats serve as the cache key, so both are compared on each call. An invalid locale
    // has two empty ones, which work out to the default format.
    if (!timeFormats_ || timeFormats_->rawTimeFormat != rawTime ||
        timeFormats_->rawAmPmFormat != rawAmPm) {
        std::string longFormat = timeOfDayFormat(rawTime, rawAmPm);
        std::string separator = shown(fieldSeparatorOf(longFormat));
        timeFormats_ =
            TimeFormats{rawTime, rawAmPm, std::move(longFormat),
                        separator.empty() ? std::string(DefaultSeparator) : std::move(separator)};
    }
    return *timeFormats_;
}

// Not passed through shown(): these are the locale's own bytes, fit for strftime and not for
// display.
std::string GlibcLocale::longTimeFormat() const {
    return timeFormats().longTimeFormat;
}

std::string GlibcLocale::timeSeparator() const {
    return timeFormats().separator;
}

std::string GlibcLocale::longTimeText(int hour, int minute, int second) const {
    if (!isValid() || !isTimeOfDay(hour, minute, second))
        return {};
    std::tm fields{};
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // 1 January 1970, so that a date conversion left in the format finds a valid day and year; a
    // zeroed tm has day 0.
    fields.tm_mday = 1;
    fields.tm_year = 70;
    fields.tm_isdst = -1;
    char text[TimeTextBufferSize];
    // strftime_l returns 0 when the text does not fit, and the buffer's contents are then
    // undefined; taking exactly length bytes gives an empty text.
    const size_t length = strftime_l(text, sizeof text, timeFormats().longTimeFormat.c_str(),
                                     &fields, handle_->locale);
    return shown(std::string_view(text, length));
}

// Either separator may be empty in a valid locale, as the monetary one is in the C locale; nullopt
// is kept for a locale that could not be loaded.
std::optional<LocaleInfo::DecimalSeparators> GlibcLocale::decimalSeparators() const {
    if (!isValid())
        return std::nullopt;
    return DecimalSeparators{shown(item(MON_DECIMAL_POINT)), shown(item(RADIXCHAR))};
}

// Expansion has to come first: "%T" shows no hour letter until it is spelled out, and the text put
// in for %r may bring a zone of its own to drop.
std::string GlibcLocale::timeOfDayFormat(std::string_view timeFormat, std::string_view amPmFormat) {
    const std::string format = withoutZone(expanded(timeFormat, amPmFormat));
    const std::vector<Conversion> conversions = conversionsIn(format);
    if (std::none_of(conversions.begin(), conversions.end(),
                     [](const Conversion& c) { return isHour(c.letter); }))
        return DefaultTimeFormat;
    return withSeconds(format);
}

std::string GlibcLocale::separatorOf(std::string_view format) {
    const std::vector<Conversion> conversions = conversionsIn(format);
    // Adding to i rather than subtracting from size() keeps the unsigned bound from wrapping when
    // there are no conversions.
    for (std::size_t i = 0; i + 1 < conversions.size(); ++i) {
        if (isHour(conversions[i].letter) && conversions[i + 1].letter == 'M')
            return std::string(textBetween(format, conversions[i], conversions[i + 1]));
    }
    return {};
}

// Hour, minutes and seconds must be neighbouring conversions in that order: "%H.%M.%S" gives ".",
// "%H:%M.%S" nothing. "%H%M%S" is empty too, and timeFormats() puts ":" for both.
std::string GlibcLocale::fieldSeparatorOf(std::string_view format) {
    const std::vector<Conversion> conversions = conversionsIn(format);
    for (std::size_t i = 0; i + 2 < conversions.size(); ++i) {
        const std::string_view first = textBetween(format, conversions[i], conversions[i + 1]);
        if (isHour(conversions[i].letter) && conversions[i + 1].letter == 'M' &&
            conversions[i + 2].letter == 'S' &&
            first == textBetween(format, conversions[i + 1], conversions[i + 2]))
            return std::string(first);
    }
    return {};
}

} // namespace quellmoor::platform
