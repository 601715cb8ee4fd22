#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>

#include <optional>

namespace quellmoor::platform {

class LocaleInfo {
public:
    // Either may be empty: the C locales have no monetary one.
    struct DecimalSeparators {
        QString monetary;
        QString numeric;
    };

    virtual ~LocaleInfo() = default;
    // Every text below goes into the log and the window as it is, so none holds a control
    // character: the locale's data is outside text, shown as VisibleText shows it.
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
    // The decimal separators of the user's locale; nothing when the locale cannot be asked.
    virtual std::optional<DecimalSeparators> decimalSeparators() const = 0;
};

} // namespace quellmoor::platform
