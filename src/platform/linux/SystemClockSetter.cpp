#include "SystemClockSetter.h"

SystemClockSetter::SystemClockSetter(const Clock& clock, const QDBusConnection& bus)
    : timedated_(clock, bus) {}

ClockSetResult SystemClockSetter::setUtc(const QDateTime& utc) {
    if (timedated_.isAvailable()) {
        const TimedatedClockSetter::Attempt attempt = timedated_.trySetUtc(utc);
        if (!attempt.serviceMissing)
            return attempt.result;
    }
    return settime_.setUtc(utc);
}
