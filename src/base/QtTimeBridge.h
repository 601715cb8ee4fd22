#pragma once

// For the code that still works with QDateTime while the interfaces it calls hand out our own
// time types. Only code that links Qt includes this header.

#include "base/DateTime.h"

#include <QDate>
#include <QDateTime>

namespace quellmoor::base {

// A reading with its offset, as a QDateTime with that fixed offset (Qt::OffsetFromUTC), so that
// Qt's arithmetic on it stays at that offset as it did with the platform's local readings.
inline QDateTime toQDateTime(const DateTime& value) {
    return QDateTime::fromMSecsSinceEpoch(value.msSinceEpoch(), Qt::OffsetFromUTC,
                                          value.utcOffsetSeconds());
}

// A moment as a QDateTime in UTC (Qt::UTC).
inline QDateTime toQDateTime(UtcTime moment) {
    return QDateTime::fromMSecsSinceEpoch(moment.time_since_epoch().count(), Qt::UTC);
}

inline UtcTime toUtcTime(const QDateTime& value) {
    return UtcTime(std::chrono::milliseconds(value.toMSecsSinceEpoch()));
}

// The moment and the offset the QDateTime is read at.
inline DateTime toDateTime(const QDateTime& value) {
    return DateTime(toUtcTime(value), std::chrono::seconds(value.offsetFromUtc()));
}

// A day of the calendar; a QDate that is no day becomes one that is not ok(), and back.
inline std::chrono::year_month_day toYearMonthDay(const QDate& date) {
    if (!date.isValid())
        return {};
    return {std::chrono::year(date.year()), std::chrono::month(unsigned(date.month())),
            std::chrono::day(unsigned(date.day()))};
}

inline QDate toQDate(const std::chrono::year_month_day& date) {
    if (!date.ok())
        return {};
    return QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
}

} // namespace quellmoor::base
