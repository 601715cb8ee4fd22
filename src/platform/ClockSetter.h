#pragma once

#include <QDateTime>
#include <QString>

struct ClockSetResult {
    enum Kind {
        Set,     // the system clock now reads the value
        NotSet,  // by design: a dry run that only queries
        Refused, // the system said no; reason says why
    };
    Kind kind = Refused;
    QString reason;

    static ClockSetResult set() { return {Set, {}}; }
    static ClockSetResult notSet() { return {NotSet, {}}; }
    static ClockSetResult refused(const QString& why) { return {Refused, why}; }
};

// Sets the system clock to a UTC value in whole seconds.
class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    virtual ClockSetResult setUtc(const QDateTime& utc) = 0;
};
