#include "WindowsClock.h"

#include "ZoneOffset.h"

#include <windows.h>

namespace quellmoor::platform::windows {

namespace {
constexpr std::int64_t TicksPerMs = 10'000;
// The 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t TicksTo1970 = 116'444'736'000'000'000;
constexpr std::int64_t MsPerSecond = 1000;

std::uint64_t ticksOf(const FILETIME& time) {
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The rules the system's zone keeps in the moment's year, asked at each reading: the zone may
// have changed since the last one. Where Windows keeps no rules by year, today's.
std::int64_t systemZoneOffsetSecondsAt(const FILETIME& utc) {
    SYSTEMTIME fields{};
    TIME_ZONE_INFORMATION zone{};
    if (!FileTimeToSystemTime(&utc, &fields))
        return 0;
    if (!GetTimeZoneInformationForYear(fields.wYear, nullptr, &zone) &&
        GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
        return 0;
    return utcOffsetSecondsAt(zone, utc);
}
} // namespace

std::int64_t utcOffsetSecondsAt(const TIME_ZONE_INFORMATION& zone, const FILETIME& utc) {
    SYSTEMTIME utcFields{};
    SYSTEMTIME localFields{};
    FILETIME local{};
    if (!FileTimeToSystemTime(&utc, &utcFields) ||
        !SystemTimeToTzSpecificLocalTime(&zone, &utcFields, &localFields) ||
        !SystemTimeToFileTime(&localFields, &local))
        return 0;
    const auto difference = std::int64_t(ticksOf(local) - ticksOf(utc));
    return difference / (TicksPerMs * MsPerSecond);
}

std::int64_t WindowsClock::msSinceEpochOfFileTime(std::uint64_t ticks) {
    const std::int64_t sinceEpoch = std::int64_t(ticks) - TicksTo1970;
    const std::int64_t ms = sinceEpoch / TicksPerMs;
    return sinceEpoch % TicksPerMs < 0 ? ms - 1 : ms;
}

std::int64_t WindowsClock::msOfCount(std::int64_t count, std::int64_t frequency) {
    if (frequency <= 0)
        return 0;
    return count / frequency * MsPerSecond + count % frequency * MsPerSecond / frequency;
}

base::DateTime WindowsClock::localNow() const {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return base::DateTime::fromMsSinceEpoch(
        msSinceEpochOfFileTime(ticksOf(now)),
        base::DateTime::Seconds(systemZoneOffsetSecondsAt(now)));
}

base::DateTime WindowsClock::utcNow() const {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return base::DateTime::fromMsSinceEpoch(msSinceEpochOfFileTime(ticksOf(now)));
}

// The performance counter does not move when the clock is set.
std::int64_t WindowsClock::monotonicMs() const {
    LARGE_INTEGER count{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return msOfCount(count.QuadPart, frequency.QuadPart);
}

// The tick count goes on while the machine sleeps; the unbiased interrupt time would not.
std::int64_t WindowsClock::bootTimeMs() const {
    return std::int64_t(GetTickCount64());
}

} // namespace quellmoor::platform::windows
