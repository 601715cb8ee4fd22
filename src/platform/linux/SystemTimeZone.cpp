#include "SystemTimeZone.h"

#include <QDateTime>
#include <QLocale>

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

// Looking a long name up walks the whole zone database, so it is done again only when the
// system's zone or the language has changed since the last time.
QString SystemTimeZone::standardNameRecord() const {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString key = QString::fromUtf8(zone.id()) + u'|' + QLocale().name();
    if (!cachedKey_ || *cachedKey_ != key) {
        cachedName_ = standardNameOf(zone, QDateTime::currentDateTimeUtc());
        cachedKey_ = key;
    }
    return cachedName_;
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
