#include "DaytimeReply.h"

#include "platform/VisibleText.h"

#include <QStringView>
#include <tuple>

namespace quellmoor::sync {

namespace {
constexpr int DateFrom = 7;
constexpr int TimeFrom = 16;
constexpr int FieldWidth = 9;
static_assert(TimeFrom + FieldWidth - 1 == DaytimeReply::TimeOfDayEnd);
constexpr int YearsPerCentury = 100;
// The Julian Day Number of 17 November 1858, the day a Modified Julian Day of 0 names.
constexpr qint64 JulianDayOfDayNumberZero = 2400001;

// The reply is read at fixed positions, a character at a time: a regular expression would be
// compiled for the one reply a run reads, which cost more than the rest of the sync. What each
// reading accepts is what its pattern (shown beside it) accepted: \d is an ASCII digit and \s
// an ASCII blank (tab, line feed, vertical tab, form feed, carriage return, space).
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

class Reader {
public:
    explicit Reader(QStringView text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }
    bool atEndOrBlank() const { return atEnd() || isBlank(text_.at(at_)); }
    QChar previous() const { return text_.at(at_ - 1); }

    // min to max digits, as many as there are: their value, or -1 when there are fewer.
    int number(int min, int max) {
        int value = 0;
        int count = 0;
        while (count < max && at_ < text_.size() && isDigit(text_.at(at_))) {
            value = value * 10 + (text_.at(at_).unicode() - u'0');
            ++at_;
            ++count;
        }
        return count >= min ? value : -1;
    }
    bool digits(int count) { return number(count, count) >= 0; }
    // At least one digit, as many as there are; their value does not matter.
    bool someDigits() {
        const qsizetype from = at_;
        while (at_ < text_.size() && isDigit(text_.at(at_)))
            ++at_;
        return at_ > from;
    }
    bool take(QStringView expected) {
        if (!text_.mid(at_).startsWith(expected))
            return false;
        at_ += expected.size();
        return true;
    }
    bool take(char16_t c) { return take(QStringView(&c, 1)); }
    // At least one space, as many as there are.
    bool someSpaces() {
        if (!take(u' '))
            return false;
        while (take(u' ')) {
        }
        return true;
    }
    void skipBlanks() {
        while (at_ < text_.size() && isBlank(text_.at(at_)))
            ++at_;
    }

private:
    QStringView text_;
    qsizetype at_ = 0;
};

QString trimSpaces(QString text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString field(const QString& netTime, int position) {
    return trimSpaces(netTime.mid(position - 1, FieldWidth));
}

bool readsAs(const QDate& date, int yy, int month, int day) {
    return date.year() % YearsPerCentury == yy && date.month() == month && date.day() == day;
}

// The one year ending in `yy` whose month and day fall in the hundred years from `earliest`.
int yearFrom(const QDate& earliest, int yy, int month, int day) {
    const int year = earliest.year() - earliest.year() % YearsPerCentury + yy;
    const bool beforeEarliest = std::tuple(year, month, day) <
                                std::tuple(earliest.year(), earliest.month(), earliest.day());
    return beforeEarliest ? year + YearsPerCentury : year;
}
} // namespace

QString DaytimeReply::dateText(const QString& netTime) {
    return field(netTime, DateFrom);
}

QString DaytimeReply::timeText(const QString& netTime) {
    return field(netTime, TimeFrom);
}

// ^\s*(\d{5})\s*\z over the first six characters.
std::optional<QDate> DaytimeReply::dayNumberDate(const QString& netTime) {
    Reader first(QStringView(netTime).left(DateFrom - 1));
    first.skipBlanks();
    const int dayNumber = first.number(5, 5);
    first.skipBlanks();
    if (dayNumber < 0 || !first.atEnd())
        return std::nullopt;
    return QDate::fromJulianDay(dayNumber + JulianDayOfDayNumberZero);
}

// ^(\d{2})-(\d{1,2})-(\d{1,2})\z
std::optional<QDate> DaytimeReply::readDate(const QString& dateText, const QDate& earliest,
                                            const std::optional<QDate>& named) {
    Reader reader(dateText);
    const int yy = reader.number(2, 2);
    const int month = reader.take(u'-') ? reader.number(1, 2) : -1;
    const int day = reader.take(u'-') ? reader.number(1, 2) : -1;
    if (yy < 0 || month < 0 || day < 0 || !reader.atEnd() || !earliest.isValid())
        return std::nullopt;

    if (named && readsAs(*named, yy, month, day))
        return named;
    const QDate date(yearFrom(earliest, yy, month, day), month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// ^(\d{1,2}):(\d{2}):(\d{2})\z
std::optional<QTime> DaytimeReply::readTime(const QString& timeText) {
    Reader reader(timeText);
    const int hour = reader.number(1, 2);
    const int minute = reader.take(u':') ? reader.number(2, 2) : -1;
    const int second = reader.take(u':') ? reader.number(2, 2) : -1;
    if (hour < 0 || minute < 0 || second < 0 || !reader.atEnd())
        return std::nullopt;
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// ^\s*\d{5} \d{2}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d{2} \d (\d) +\d+\.\d +UTC\(NIST\)(?:\s|$)
// The pattern matched no text that is not well-formed UTF-16 (a surrogate without its other
// half) anywhere: a reply, one character per byte, has none, but the reading stays the same.
bool DaytimeReply::saysUnhealthy(const QString& netTime) {
    Reader reader(netTime);
    reader.skipBlanks();
    const bool upToHealth =
        reader.digits(5) && reader.take(u' ') && reader.digits(2) && reader.take(u'-') &&
        reader.digits(2) && reader.take(u'-') && reader.digits(2) && reader.take(u' ') &&
        reader.digits(2) && reader.take(u':') && reader.digits(2) && reader.take(u':') &&
        reader.digits(2) && reader.take(u' ') && reader.digits(2) && reader.take(u' ') &&
        reader.digits(1) && reader.take(u' ') && reader.digits(1);
    if (!upToHealth)
        return false;
    const QChar health = reader.previous();
    const bool rest = reader.someSpaces() && reader.someDigits() && reader.take(u'.') &&
                      reader.digits(1) && reader.someSpaces() && reader.take(u"UTC(NIST)") &&
                      reader.atEndOrBlank();
    return rest && health != u'0' && netTime.isValidUtf16();
}

std::optional<QDateTime> DaytimeReply::readUtc(const QString& netTime, const QDate& earliest) {
    if (saysUnhealthy(netTime))
        return std::nullopt;
    const std::optional<QDate> date = readDate(dateText(netTime), earliest, dayNumberDate(netTime));
    const std::optional<QTime> time = readTime(timeText(netTime));
    if (!date || !time || *date < earliest)
        return std::nullopt;
    return QDateTime(*date, *time, Qt::UTC);
}

QString DaytimeReply::printable(const QString& netTime, int maxLength) {
    QString kept;
    for (QChar c : netTime) {
        const QString shown = platform::VisibleText::shown(c, platform::VisibleText::Keep::Ascii);
        if (kept.size() + shown.size() > maxLength)
            break;
        kept += shown;
    }
    return kept;
}

bool DaytimeReply::lineHasEnded(const QString& received) {
    qsizetype text = 0;
    while (text < received.size() && (received.at(text) == u'\r' || received.at(text) == u'\n'))
        ++text;
    return text < received.size() && received.indexOf(u'\n', text) > text &&
           received.isValidUtf16();
}

} // namespace quellmoor::sync
