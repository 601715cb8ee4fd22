#include "ReplyOracle.h"

#include <QList>

#include <cstdlib>

namespace {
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
        if (part.size() < widths.at(i).first || part.size() > widths.at(i).second)
            return std::nullopt;
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        values.append(value);
    }
    return values;
}

QString spaceTrimmedField(const QString& netTime, int from) {
    QString field = netTime.mid(from - 1, 9);
    while (field.startsWith(u' '))
        field.remove(0, 1);
    while (field.endsWith(u' '))
        field.chop(1);
    return field;
}
} // namespace

std::optional<QDateTime> ReplyOracle::wellFormedUtc(const QString& netTime, const QDate& today) {
    const auto date = groups(spaceTrimmedField(netTime, 7), u'-', {{2, 2}, {1, 2}, {1, 2}});
    const auto time = groups(spaceTrimmedField(netTime, 16), u':', {{1, 2}, {2, 2}, {2, 2}});
    if (!date || !time)
        return std::nullopt;
    const int hour = time->at(0), minute = time->at(1), second = time->at(2);
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::optional<QDate> nearest;
    const int thisCentury = today.year() / 100 * 100;
    for (int century : {thisCentury - 100, thisCentury, thisCentury + 100}) {
        const QDate candidate(century + date->at(0), date->at(1), date->at(2));
        if (!candidate.isValid())
            continue;
        if (!nearest || std::llabs(candidate.daysTo(today)) <= std::llabs(nearest->daysTo(today)))
            nearest = candidate;
    }
    if (!nearest)
        return std::nullopt;
    return QDateTime(*nearest, QTime(hour, minute, second), Qt::UTC);
}
