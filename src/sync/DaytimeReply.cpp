#include "DaytimeReply.h"

#include "platform/VisibleText.h"

#include <QRegularExpression>
#include <cstdlib>

namespace {
constexpr int DateFrom = 7;
constexpr int TimeFrom = 16;
constexpr int FieldWidth = 9;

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
} // namespace

QString DaytimeReply::dateText(const QString& netTime) {
    return field(netTime, DateFrom);
}

QString DaytimeReply::timeText(const QString& netTime) {
    return field(netTime, TimeFrom);
}

std::optional<QDate> DaytimeReply::readDate(const QString& dateText, const QDate& today) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2})-(\\d{1,2})-(\\d{1,2})\\z"));
    const QRegularExpressionMatch match = pattern.match(dateText);
    if (!match.hasMatch() || !today.isValid())
        return std::nullopt;
    const int yy = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();

    const int century = today.year() / 100 * 100;
    std::optional<QDate> nearest;
    qint64 nearestDistance = 0;
    for (int candidateCentury : {century - 100, century, century + 100}) {
        const QDate candidate(candidateCentury + yy, month, day);
        if (!candidate.isValid())
            continue;
        const qint64 distance = std::llabs(candidate.daysTo(today));
        if (!nearest || distance <= nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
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

std::optional<QDateTime> DaytimeReply::readUtc(const QString& netTime, const QDate& today) {
    if (saysUnhealthy(netTime))
        return std::nullopt;
    const std::optional<QDate> date = readDate(dateText(netTime), today);
    const std::optional<QTime> time = readTime(timeText(netTime));
    if (!date || !time)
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
