#include "SystemTimeZone.h"

#include <QDateTime>

namespace {
// A moment near `when` at which the zone keeps standard time: the zone's name for that
// moment is its standard-time abbreviation.
QDateTime standardTimeMoment(const QTimeZone& zone, const QDateTime& when) {
    const int year = when.date().year();
    for (const QDate date : {QDate(year, 1, 15), QDate(year, 7, 15)}) {
        const QDateTime moment(date, QTime(12, 0), Qt::UTC);
        if (!zone.isDaylightTime(moment))
            return moment;
    }
    return when;
}
} // namespace

QString SystemTimeZone::standardNameRecord() const {
    return standardNameOf(QTimeZone::systemTimeZone(), QDateTime::currentDateTimeUtc());
}

QString SystemTimeZone::standardNameOf(const QTimeZone& zone, const QDateTime& when) {
    if (!zone.isValid())
        return {};
    QString name = zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName);
    if (name.isEmpty())
        name = zone.abbreviation(standardTimeMoment(zone, when));
    if (name.isEmpty())
        name = QString::fromUtf8(zone.id());
    return name;
}
