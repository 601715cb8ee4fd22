/*
 * Decides whether a Daytime reply yields a time, and which one, by slicing strings and searching
 * the calendar. A health digit other than 0 ends the matter first; then date and time are cut from
 * fixed columns and split into number groups. The century comes from the reply's leading day
 * number when that fits the date, otherwise from the hundred years starting at `earliest`. An
 * empty optional for the health digit or day number only means carrying on without it, while one
 * for the date or time means no result.
 */
#include "ReplyOracle.h"

#include <QList>

namespace {
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// QChar::isSpace would also accept characters such as U+00A0, which a Latin-1 reply can contain.
bool isAsciiBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The digit groups of `text` between `separator`s, each of minDigits to maxDigits ASCII
// digits; nothing when the text has another shape.
std::optional<QList<int>> groups(const QString& text, QChar separator,
                                 const QList<std::pair<int, int>>& widths) {
    const QStringList parts = text.split(separator);
    if (parts.size() != widths.size())
        return std::nullopt;
    QList<int> values;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        // split keeps empty parts, so "26--05" gives three groups and is refused here for its
        // empty month. The upper width also keeps the value far from overflowing.
        if (part.size() < widths.at(i).first || part.size() > widths.at(i).second)
            return std::nullopt;
        int value = 0;
        for (QChar c : part) {
            if (!isAsciiDigit(c))
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        values.append(value);
    }
    return values;
}

// `from` counts from 1. Nine characters hold an eight-character date or time plus one space of
// padding on either side; a tab stays in and makes groups() refuse the field.
QString spaceTrimmedField(const QString& netTime, int from) {
    QString field = netTime.mid(from - 1, 9);
    while (field.startsWith(u' '))
        field.remove(0, 1);
    while (field.endsWith(u' '))
        field.chop(1);
    return field;
}

// Walks NIST's layout, "JJJJJ YY-MM-DD HH:MM:SS TT L H msADV UTC(NIST)", one piece at a time.
class Cursor {
public:
    explicit Cursor(const QString& text) : text_(text) {}
    void skipBlanks() {
        while (at_ < text_.size() && isAsciiBlank(text_.at(at_)))
            ++at_;
    }
    // A failure part-way leaves the cursor after the digits that matched, so callers must give up
    // then. With a count of 1 a failure moves nothing, which someDigits() relies on to stop.
    bool digits(int count) {
        for (int i = 0; i < count; ++i) {
            if (at_ >= text_.size() || !isAsciiDigit(text_.at(at_)))
                return false;
            ++at_;
        }
        return true;
    }
    // As many digits as there are, at least one.
    bool someDigits() {
        if (!digits(1))
            return false;
        while (digits(1)) {
        }
        return true;
    }
    // As many spaces as there are, at least one.
    bool someSpaces() {
        if (!take(u" "))
            return false;
        while (take(u" ")) {
        }
        return true;
    }
    bool take(QStringView expected) {
        if (!QStringView(text_).mid(at_).startsWith(expected))
            return false;
        at_ += expected.size();
        return true;
    }
    QChar previous() const { return text_.at(at_ - 1); }
    bool atEndOrBlank() const { return at_ == text_.size() || isAsciiBlank(text_.at(at_)); }

private:
    const QString& text_;
    qsizetype at_ = 0;
};

// H of a reply in NIST's layout; nothing for any other text.
std::optional<QChar> nistHealthDigit(const QString& netTime) {
    Cursor cursor(netTime);
    cursor.skipBlanks();
    const bool upToHealth =
        cursor.digits(5) && cursor.take(u" ") && cursor.digits(2) && cursor.take(u"-") &&
        cursor.digits(2) && cursor.take(u"-") && cursor.digits(2) && cursor.take(u" ") &&
        cursor.digits(2) && cursor.take(u":") && cursor.digits(2) && cursor.take(u":") &&
        cursor.digits(2) && cursor.take(u" ") && cursor.digits(2) && cursor.take(u" ") &&
        cursor.digits(1) && cursor.take(u" ") && cursor.digits(1);
    if (!upToHealth)
        return std::nullopt;
    // Has to be read before the checks below move the cursor on. A reply cut off before
    // "UTC(NIST)" fails them, so its health digit is not considered.
    const QChar health = cursor.previous();
    const bool rest = cursor.someSpaces() && cursor.someDigits() && cursor.take(u".") &&
                      cursor.digits(1) && cursor.someSpaces() && cursor.take(u"UTC(NIST)") &&
                      cursor.atEndOrBlank();
    if (!rest)
        return std::nullopt;
    return health;
}

// The number in the reply's first six characters: five ASCII digits between blanks.
std::optional<int> dayNumber(const QString& netTime) {
    QString first = netTime.left(6);
    while (!first.isEmpty() && isAsciiBlank(first.front()))
        first.remove(0, 1);
    while (!first.isEmpty() && isAsciiBlank(first.back()))
        first.chop(1);
    const auto number = groups(first, u'-', {{5, 5}});
    if (!number)
        return std::nullopt;
    return number->constFirst();
}

// Counted from the day a day number of 0 names.
std::optional<QDate> dateOnDayNumber(int yy, int month, int day, int number) {
    const QDate dayZero(1858, 11, 17);
    // Dates a century apart differ by over 36,000 days, so at most one year fits. For 26-03-05
    // with 61104, 1926 gives 24579 and 2026 gives 61104. Five digits reach no further than 2132,
    // well inside the loop.
    for (int year = 1800 + yy; year < 2300; year += 100) {
        const QDate candidate(year, month, day);
        if (candidate.isValid() && dayZero.daysTo(candidate) == number)
            return candidate;
    }
    return std::nullopt;
}

std::optional<QDate> dateInHundredYearsFrom(int yy, int month, int day, const QDate& earliest) {
    const auto monthDay = [](int m, int d) { return m * 100 + d; };
    const int earliestMonthDay = monthDay(earliest.month(), earliest.day());
    // The last year is included for days that fall before the earliest month and day. With
    // 2026-12-18 as earliest, 26-03-05 is too early in 2026 (305 < 1218) and becomes 2126-03-05,
    // while 26-12-18 stays in 2026.
    for (int year = earliest.year(); year <= earliest.year() + 100; ++year) {
        if (year % 100 != yy)
            continue;
        const bool fromEarliest =
            year > earliest.year() || monthDay(month, day) >= earliestMonthDay;
        const bool beforeEnd =
            year < earliest.year() + 100 || monthDay(month, day) < earliestMonthDay;
        if (!fromEarliest || !beforeEnd)
            continue;
        const QDate candidate(year, month, day);
        // No other century is tried: with 2026-12-18 as earliest, 00-02-29 falls in 2100, which
        // has no such day.
        if (!candidate.isValid())
            return std::nullopt;
        return candidate;
    }
    return std::nullopt;
}
} // namespace

std::optional<QDateTime> ReplyOracle::usableUtc(const QString& netTime, const QDate& earliest) {
    if (!earliest.isValid())
        return std::nullopt;
    const std::optional<QChar> health = nistHealthDigit(netTime);
    if (health && *health != u'0')
        return std::nullopt;
    const auto date = groups(spaceTrimmedField(netTime, 7), u'-', {{2, 2}, {1, 2}, {1, 2}});
    const auto time = groups(spaceTrimmedField(netTime, 16), u':', {{1, 2}, {2, 2}, {2, 2}});
    if (!date || !time)
        return std::nullopt;
    const int hour = time->at(0), minute = time->at(1), second = time->at(2);
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const int yy = date->at(0), month = date->at(1), day = date->at(2);

    std::optional<QDate> named;
    if (const std::optional<int> number = dayNumber(netTime))
        named = dateOnDayNumber(yy, month, day, *number);
    const std::optional<QDate> chosen =
        named ? named : dateInHundredYearsFrom(yy, month, day, earliest);
    // Only a date fixed by its day number can be too early here, as the other search starts at
    // `earliest`.
    if (!chosen || *chosen < earliest)
        return std::nullopt;
    return QDateTime(*chosen, QTime(hour, minute, second), Qt::UTC);
}
