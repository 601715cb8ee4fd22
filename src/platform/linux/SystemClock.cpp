#include "SystemClock.h"

#include <chrono>

QDateTime SystemClock::localNow() const {
    return QDateTime::currentDateTime();
}

QDateTime SystemClock::utcNow() const {
    return QDateTime::currentDateTimeUtc();
}

// steady_clock is CLOCK_MONOTONIC on Linux: setting the wall clock does not move it.
qint64 SystemClock::monotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
