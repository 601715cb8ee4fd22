#include "SystemClock.h"

#include "LocalTime.h"

#include <chrono>
#include <ctime>
#include <time.h>

namespace quellmoor::platform {

namespace {
// How long the zone that tzset() loaded is trusted before it is looked at again.
constexpr std::int64_t ZoneRecheckMs = 1000;
constexpr std::int64_t NanosecondsPerMs = 1'000'000;
constexpr std::int64_t MsPerSecond = 1000;

std::int64_t msOf(const timespec& reading) {
    return std::int64_t(reading.tv_sec) * MsPerSecond + reading.tv_nsec / NanosecondsPerMs;
}

base::UtcTime wallClockNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return base::UtcTime(std::chrono::milliseconds(msOf(now)));
}
} // namespace

// glibc's tzset() looks at /etc/localtime each time it is called; a sync reads the local time
// a dozen times. The zone's rules, once loaded, give the right offset for every moment
// (daylight saving time included), so the zone is loaded again at most once a second: a
// change of zone still shows within one.
base::DateTime SystemClock::localNow() const {
    const base::UtcTime now = wallClockNow();
    const std::int64_t monotonic = monotonicMs();
    if (!zoneLoadedAtMs_ || monotonic - *zoneLoadedAtMs_ >= ZoneRecheckMs) {
        reloadLocalZone();
        zoneLoadedAtMs_ = monotonic;
    }
    return localTimeAt(now);
}

base::DateTime SystemClock::utcNow() const {
    return base::DateTime(wallClockNow());
}

// steady_clock is CLOCK_MONOTONIC on Linux: setting the wall clock does not move it.
std::int64_t SystemClock::monotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::bootTimeMs() const {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return msOf(now);
}

} // namespace quellmoor::platform
