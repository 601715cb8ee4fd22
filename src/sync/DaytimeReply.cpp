#include "DaytimeReply.h"

#include "platform/VisibleText.h"

#include <QRegularExpression>
#include <tuple>

namespace {
constexpr int DateFrom = 7;
constexpr int TimeFrom = 16;
constexpr int FieldWidth = 9;
constexpr int YearsPerCentury = 100;
// The Julian Day Number of 17 November 1858, the day a Modified Julian Day of 0 names.
constexpr qint64 JulianDayOfDayNumberZero = 2400001;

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

std::optional<QDate> DaytimeReply::dayNumberDate(const QString& netTime) {
    static const QRegularExpression dayNumber(QStringLiteral("^\\s*(\\d{5})\\s*\\z"));
    const QRegularExpressionMatch match = dayNumber.match(netTime.left(DateFrom - 1));
    if (!match.hasMatch())
        return std::nullopt;
    return QDate::fromJulianDay(match.captured(1).toLongLong() + JulianDayOfDayNumberZero);
}

std::optional<QDate> DaytimeReply::readDate(const QString& dateText, const QDate& earliest,
                                            const std::optional<QDate>& named) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2})-(\\d{1,2})-(\\d{1,2})\\z"));
    const QRegularExpressionMatch match = pattern.match(dateText);
    if (!match.hasMatch() || !earliest.isValid())
        return std::nullopt;
    const int yy = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();

    if (named && readsAs(*named, yy, month, day))
        return named;
    const QDate date(yearFrom(earliest, yy, month, day), month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> DaytimeReply::readTime(const QString& timeText) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2}):(\\d{2})\\z"));
    const QRegularExpressionMatch match = pattern.match(timeText);
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

bool DaytimeReply::saysUnhealthy(const QString& netTime) {
    static const QRegularExpression nistLayout(
        QStringLiteral("^\\s*\\d{5} \\d{2}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{2} \\d (\\d) "
                       "+\\d+\\.\\d +UTC\\(NIST\\)(?:\\s|$)"));
    const QRegularExpressionMatch match = nistLayout.match(netTime);
    return match.hasMatch() && match.captured(1) != u'0';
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
        const QString shown = VisibleText::shown(c, VisibleText::Keep::Ascii);
        if (kept.size() + shown.size() > maxLength)
            break;
        kept += shown;
    }
    return kept;
}
