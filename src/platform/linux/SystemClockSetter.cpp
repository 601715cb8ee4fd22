/*
 * Sends each request to timedated_ when it is available and to settime_ otherwise, both for the
 * call that waits and for the one that answers through a callback.
 */
#include "SystemClockSetter.h"

namespace quellmoor::platform {

SystemClockSetter::SystemClockSetter(const Clock& clock, EventLoop& loop,
                                     const std::string& busAddress)
    : timedated_(clock, loop, busAddress) {}

ClockSetResult SystemClockSetter::setUtc(base::UtcTime utc) {
    if (timedated_.isAvailable()) {
        const TimedatedClockSetter::Attempt attempt = timedated_.trySetUtc(utc);
        // The service can turn out to be missing even after isAvailable() said yes; only then does
        // the direct way follow, while other results are returned as they are.
        if (!attempt.serviceMissing)
            return attempt.result;
    }
    return settime_.setUtc(utc);
}

void SystemClockSetter::requestUtc(base::UtcTime utc, ClockSetAnswer answer) {
    if (!timedated_.isAvailable()) {
        answer(settime_.setUtc(utc));
        return;
    }
    timedated_.tryRequestUtc(
        utc, [this, utc, answer = std::move(answer)](const TimedatedClockSetter::Attempt& attempt) {
            // The same fallback, decided once the attempt's outcome is known.
            answer(attempt.serviceMissing ? settime_.setUtc(utc) : attempt.result);
        });
}

// Only the time service keeps the clock in step by itself, so only it can stop.
void SystemClockSetter::requestAutomaticTimeOff(ClockSetAnswer answer) {
    if (!timedated_.isAvailable()) {
        ClockSetter::requestAutomaticTimeOff(std::move(answer));
        return;
    }
    timedated_.requestAutomaticTimeOff(std::move(answer));
}

} // namespace quellmoor::platform
