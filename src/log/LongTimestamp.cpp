#include "LongTimestamp.h"

namespace {
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString longTimestamp(const QDateTime& local, const LocaleInfo& locale) {
    const QDate date = local.date();
    const QTime time = local.time();
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const QString separator = locale.timeSeparator();
    return locale.dayName(date.dayOfWeek()) + u' ' + locale.monthName(date.month()) + u' ' +
           twoDigits(date.day()) + u' ' + twoDigits(hour12) + separator + twoDigits(time.minute()) +
           separator + twoDigits(time.second()) +
           (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}
