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

void SystemClockSetter::requestUtc(const QDateTime& utc, ClockSetAnswer answer) {
    if (!timedated_.isAvailable()) {
        answer(settime_.setUtc(utc));
        return;
    }
    timedated_.tryRequestUtc(
        utc, [this, utc, answer = std::move(answer)](const TimedatedClockSetter::Attempt& attempt) {
            answer(attempt.serviceMissing ? settime_.setUtc(utc) : attempt.result);
        });
}
