#include "DaytimeReply.h"

#include "platform/VisibleTextUtf8.h"

#include <tuple>

namespace quellmoor::sync {

namespace {
using Date = DaytimeReply::Date;

constexpr std::size_t DateFrom = 7;
constexpr std::size_t TimeFrom = 16;
constexpr std::size_t FieldWidth = 9;
static_assert(TimeFrom + FieldWidth - 1 == DaytimeReply::TimeOfDayEnd);
constexpr int YearsPerCentury = 100;
// The day a Modified Julian Day of 0 names.
constexpr std::chrono::sys_days DayNumberZero =
    std::chrono::sys_days(std::chrono::year(1858) / std::chrono::November / 17);

// The reply is read at fixed positions, a character at a time: a regular expression would be
// compiled for the one reply a run reads, which cost more than the rest of the sync. What each
// reading accepts is what its pattern (shown beside it) accepted: \d is an ASCII digit and \s
// an ASCII blank (tab, line feed, vertical tab, form feed, carriage return, space).
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }
    bool atEndOrBlank() const { return atEnd() || isBlank(text_[at_]); }
    char previous() const { return text_[at_ - 1]; }

    // min to max digits, as many as there are: their value, or -1 when there are fewer.
    int number(int min, int max) {
        int value = 0;
        int count = 0;
        while (count < max && at_ < text_.size() && isDigit(text_[at_])) {
            value = value * 10 + (text_[at_] - '0');
            ++at_;
            ++count;
        }
        return count >= min ? value : -1;
    }
    bool digits(int count) { return number(count, count) >= 0; }
    // At least one digit, as many as there are; their value does not matter.
    bool someDigits() {
        const std::size_t from = at_;
        while (at_ < text_.size() && isDigit(text_[at_]))
            ++at_;
        return at_ > from;
    }
    bool take(std::string_view expected) {
        if (!text_.substr(at_).starts_with(expected))
            return false;
        at_ += expected.size();
        return true;
    }
    bool take(char c) { return take(std::string_view(&c, 1)); }
    // At least one space, as many as there are.
    bool someSpaces() {
        if (!take(' '))
            return false;
        while (take(' ')) {
        }
        return true;
    }
    void skipBlanks() {
        while (at_ < text_.size() && isBlank(text_[at_]))
            ++at_;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Up to `count` characters from `from`; none when the text ends before.
std::string_view slice(std::string_view text, std::size_t from, std::size_t count) {
    return from < text.size() ? text.substr(from, count) : std::string_view();
}

std::string field(std::string_view netTime, std::size_t position) {
    std::string_view text = slice(netTime, position - 1, FieldWidth);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

int yearOf(const Date& date) {
    return int(date.year());
}

bool readsAs(const Date& date, int yy, int month, int day) {
    return yearOf(date) % YearsPerCentury == yy && unsigned(date.month()) == unsigned(month) &&
           unsigned(date.day()) == unsigned(day);
}

// The one year ending in `yy` whose month and day fall in the hundred years from `earliest`.
int yearFrom(const Date& earliest, int yy, int month, int day) {
    const int year = yearOf(earliest) - yearOf(earliest) % YearsPerCentury + yy;
    const bool beforeEarliest =
        std::tuple(year, month, day) < std::tuple(yearOf(earliest), int(unsigned(earliest.month())),
                                                  int(unsigned(earliest.day())));
    return beforeEarliest ? year + YearsPerCentury : year;
}

// The calendar the dates are read in has no year 0.
std::optional<Date> dateIfExists(int year, int month, int day) {
    const Date date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                    std::chrono::day(unsigned(day))};
    if (year == 0 || !date.ok())
        return std::nullopt;
    return date;
}
} // namespace

std::string DaytimeReply::dateText(std::string_view netTime) {
    return field(netTime, DateFrom);
}

std::string DaytimeReply::timeText(std::string_view netTime) {
    return field(netTime, TimeFrom);
}

// ^\s*(\d{5})\s*\z over the first six characters.
std::optional<Date> DaytimeReply::dayNumberDate(std::string_view netTime) {
    Reader first(netTime.substr(0, DateFrom - 1));
    first.skipBlanks();
    const int dayNumber = first.number(5, 5);
    first.skipBlanks();
    if (dayNumber < 0 || !first.atEnd())
        return std::nullopt;
    return Date(DayNumberZero + std::chrono::days(dayNumber));
}

// ^(\d{2})-(\d{1,2})-(\d{1,2})\z
std::optional<Date> DaytimeReply::readDate(std::string_view dateText, const Date& earliest,
                                           const std::optional<Date>& named) {
    Reader reader(dateText);
    const int yy = reader.number(2, 2);
    const int month = reader.take('-') ? reader.number(1, 2) : -1;
    const int day = reader.take('-') ? reader.number(1, 2) : -1;
    if (yy < 0 || month < 0 || day < 0 || !reader.atEnd() || !earliest.ok())
        return std::nullopt;

    if (named && readsAs(*named, yy, month, day))
        return named;
    return dateIfExists(yearFrom(earliest, yy, month, day), month, day);
}

// ^(\d{1,2}):(\d{2}):(\d{2})\z
std::optional<std::chrono::seconds> DaytimeReply::readTime(std::string_view timeText) {
    Reader reader(timeText);
    const int hour = reader.number(1, 2);
    const int minute = reader.take(':') ? reader.number(2, 2) : -1;
    const int second = reader.take(':') ? reader.number(2, 2) : -1;
    if (hour < 0 || minute < 0 || second < 0 || !reader.atEnd())
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second);
}

// ^\s*\d{5} \d{2}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d{2} \d (\d) +\d+\.\d +UTC\(NIST\)(?:\s|$)
bool DaytimeReply::saysUnhealthy(std::string_view netTime) {
    Reader reader(netTime);
    reader.skipBlanks();
    const bool upToHealth =
        reader.digits(5) && reader.take(' ') && reader.digits(2) && reader.take('-') &&
        reader.digits(2) && reader.take('-') && reader.digits(2) && reader.take(' ') &&
        reader.digits(2) && reader.take(':') && reader.digits(2) && reader.take(':') &&
        reader.digits(2) && reader.take(' ') && reader.digits(2) && reader.take(' ') &&
        reader.digits(1) && reader.take(' ') && reader.digits(1);
    if (!upToHealth)
        return false;
    const char health = reader.previous();
    const bool rest = reader.someSpaces() && reader.someDigits() && reader.take('.') &&
                      reader.digits(1) && reader.someSpaces() && reader.take("UTC(NIST)") &&
                      reader.atEndOrBlank();
    return rest && health != '0';
}

std::optional<base::DateTime> DaytimeReply::readUtc(std::string_view netTime,
                                                    const Date& earliest) {
    if (saysUnhealthy(netTime))
        return std::nullopt;
    const std::optional<Date> date = readDate(dateText(netTime), earliest, dayNumberDate(netTime));
    const std::optional<std::chrono::seconds> time = readTime(timeText(netTime));
    if (!date || !time || *date < earliest)
        return std::nullopt;
    return base::DateTime::fromCivil(*date, *time);
}

std::string DaytimeReply::printable(std::string_view netTime, std::size_t maxLength) {
    using platform::VisibleText::Keep;
    namespace utf8 = platform::VisibleText::utf8;
    std::string kept;
    for (const char c : netTime) {
        const unsigned char byte = static_cast<unsigned char>(c);
        std::string shown;
        if (utf8::showsAsItself(byte, Keep::Ascii))
            shown = c;
        else if (c == '\\')
            shown = "\\\\";
        else
            utf8::appendEscape(shown, 'x', byte, 2);
        if (kept.size() + shown.size() > maxLength)
            break;
        kept += shown;
    }
    return kept;
}

bool DaytimeReply::lineHasEnded(std::string_view received) {
    const std::size_t text = received.find_first_not_of("\r\n");
    if (text == std::string_view::npos)
        return false;
    const std::size_t lineEnd = received.find('\n', text);
    return lineEnd != std::string_view::npos && lineEnd > text;
}

} // namespace quellmoor::sync
