#pragma once

#include <QDateTime>
#include <QString>

struct ClockSetResult {
    enum Kind {
        Set,     // the system clock now reads the value
        NotSet,  // by design: a dry run that only queries
        Refused, // the system said no; reason says why
    };
    // Why a refusal came, where the caller can do better than repeat the reason.
    enum class Cause {
        Other,
        // The system keeps the clock in step itself (NTP) and will not have it set by hand.
        AutomaticTimeSync,
    };
    Kind kind = Refused;
    QString reason;
    Cause cause = Cause::Other;

    static ClockSetResult set() { return {Set, {}}; }
    static ClockSetResult notSet() { return {NotSet, {}}; }
    static ClockSetResult refused(const QString& why, Cause cause = Cause::Other) {
        return {Refused, why, cause};
    }
};

// Sets the system clock to a UTC value, to the millisecond the value carries.
class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    virtual ClockSetResult setUtc(const QDateTime& utc) = 0;
    // False for a setter that never changes the clock (the dry run), so that a caller which
    // decides to leave the clock alone can still tell a query from a sync.
    virtual bool changesClock() const { return true; }
};
