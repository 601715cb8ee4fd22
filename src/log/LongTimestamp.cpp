#include "LongTimestamp.h"

namespace quellmoor::log {

namespace {
constexpr int StampCapacity = 64;

void appendTwoDigits(QString& text, int value) {
    text += QChar(u'0' + value / 10 % 10);
    text += QChar(u'0' + value % 10);
}
} // namespace

// Built in one buffer: every sync writes two of these.
QString longTimestamp(const QDateTime& local, const platform::LocaleInfo& locale) {
    const QDate date = local.date();
    const QTime time = local.time();
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const QString separator = QString::fromStdString(locale.timeSeparator());
    QString text;
    text.reserve(StampCapacity);
    text += QString::fromStdString(locale.dayName(date.dayOfWeek()));
    text += u' ';
    text += QString::fromStdString(locale.monthName(date.month()));
    text += u' ';
    appendTwoDigits(text, date.day());
    text += u' ';
    appendTwoDigits(text, hour12);
    text += separator;
    appendTwoDigits(text, time.minute());
    text += separator;
    appendTwoDigits(text, time.second());
    text += time.hour() < 12 ? QLatin1StringView(" AM") : QLatin1StringView(" PM");
    return text;
}

} // namespace quellmoor::log
