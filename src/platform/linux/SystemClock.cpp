#include "SystemClock.h"

#include <chrono>
#include <ctime>
#include <time.h>

namespace quellmoor::platform {

namespace {
// How long the zone that tzset() loaded is trusted before it is looked at again.
constexpr qint64 ZoneRecheckMs = 1000;
constexpr qint64 NanosecondsPerMs = 1'000'000;
constexpr qint64 MsPerSecond = 1000;
} // namespace

// Qt's local time calls tzset() for every conversion, and glibc's tzset() looks at
// /etc/localtime each time it is called; a sync converts a dozen times. The zone's rules,
// once loaded, give the right offset for every moment (daylight saving time included), so
// the zone is loaded again at most once a second: a change of zone still shows within one.
QDateTime SystemClock::localNow() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 monotonic = monotonicMs();
    if (!zoneLoadedAtMs_ || monotonic - *zoneLoadedAtMs_ >= ZoneRecheckMs) {
        tzset();
        zoneLoadedAtMs_ = monotonic;
    }
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const qint64 msecs = qint64(now.tv_sec) * MsPerSecond + now.tv_nsec / NanosecondsPerMs;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

QDateTime SystemClock::utcNow() const {
    return QDateTime::currentDateTimeUtc();
}

// steady_clock is CLOCK_MONOTONIC on Linux: setting the wall clock does not move it.
qint64 SystemClock::monotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 SystemClock::bootTimeMs() const {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * MsPerSecond + now.tv_nsec / NanosecondsPerMs;
}

} // namespace quellmoor::platform
