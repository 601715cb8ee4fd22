#include "SystemTimeZone.h"

#include <QDateTime>
#include <QLocale>

#include <unicode/ucal.h>

#include <optional>

namespace quellmoor::platform {

namespace {
// Qt asks ICU for a zone's long name only after walking ICU's whole list of zones to check
// the id, a third of what a --sync run costs; ICU checks the id itself for a fraction of
// that. The name is asked for in the same way as Qt asks, so it is the same name. Qt's own
// UTC zones ("UTC", "UTC+01:00") and ids ICU does not know are left to Qt.
std::optional<QString> icuStandardName(const QByteArray& id) {
    const QString zone = QString::fromUtf8(id);
    if (zone.isEmpty() || zone == u"UTC" || zone.startsWith(u"UTC+") || zone.startsWith(u"UTC-"))
        return std::nullopt;
    const auto* zoneId = reinterpret_cast<const UChar*>(zone.utf16());
    UChar canonical[128];
    UBool isSystemId = false;
    UErrorCode status = U_ZERO_ERROR;
    ucal_getCanonicalTimeZoneID(zoneId, int32_t(zone.size()), canonical, 128, &isSystemId, &status);
    if (U_FAILURE(status) || !isSystemId)
        return std::nullopt;

    const QByteArray locale = QLocale().name().toUtf8();
    UCalendar* calendar =
        ucal_open(zoneId, int32_t(zone.size()), locale.constData(), UCAL_DEFAULT, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    UChar name[128];
    const int32_t length = ucal_getTimeZoneDisplayName(calendar, UCAL_STANDARD, locale.constData(),
                                                       name, 128, &status);
    ucal_close(calendar);
    if (U_FAILURE(status) || length > 128)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(name), length);
}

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
std::string SystemTimeZone::standardNameRecord() const {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString key = QString::fromUtf8(zone.id()) + u'|' + QLocale().name();
    if (!cachedKey_ || *cachedKey_ != key) {
        cachedName_ = standardNameOf(zone, QDateTime::currentDateTimeUtc());
        cachedKey_ = key;
    }
    return cachedName_.toStdString();
}

QString SystemTimeZone::standardNameOf(const QTimeZone& zone, const QDateTime& when) {
    if (!zone.isValid())
        return {};
    const std::optional<QString> icuName = icuStandardName(zone.id());
    QString name =
        icuName ? *icuName : zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName);
    if (name.isEmpty())
        name = zone.abbreviation(standardTimeMoment(zone, when));
    if (name.isEmpty())
        name = QString::fromUtf8(zone.id());
    return name;
}

} // namespace quellmoor::platform
