#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>

class LocaleInfo {
public:
    static constexpr int UserDefaultLocale = 0;
    static constexpr int MonetaryDecimalSeparator = 22;

    virtual ~LocaleInfo() = default;
    // Full names in the user's locale: dayOfWeek 1 (Monday) to 7, month 1 to 12.
    virtual QString dayName(int dayOfWeek) const = 0;
    virtual QString monthName(int month) const = 0;
    // The separator between hours, minutes and seconds.
    virtual QString timeSeparator() const = 0;
    // A time of day in the user's long time format: no date, no zone.
    virtual QString longTimeText(const QTime& time) const = 0;
    // The name of the character set the user's locale writes 8-bit text in, e.g. "UTF-8" or
    // "ISO-8859-1".
    virtual QByteArray characterSet() const = 0;
    // Locale query in 8-bit text: with size 0 returns the size needed including the NUL;
    // otherwise fills buffer and returns the characters written including the NUL; 0 on failure.
    virtual int getLocaleInfo(int locale, int type, char* buffer, int size) const = 0;
};
