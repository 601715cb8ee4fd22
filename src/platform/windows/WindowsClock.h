#pragma once

#include "platform/Clock.h"

#include <cstdint>

namespace quellmoor::platform::windows {

// The machine's wall clock, read to the tick (GetSystemTimePreciseAsFileTime), local readings
// with the offset the system's zone keeps at that moment by its rules, daylight saving time
// and the zone's changes over the years included; the performance counter as the monotonic
// clock, and the tick count, which runs on while the machine sleeps, as the boot-time clock.
class WindowsClock : public Clock {
public:
    base::DateTime localNow() const override;
    base::DateTime utcNow() const override;
    std::int64_t monotonicMs() const override;
    std::int64_t bootTimeMs() const override;

    // A FILETIME's 100-nanosecond ticks since 1601-01-01 as milliseconds since 1970-01-01,
    // rounded down.
    static std::int64_t msSinceEpochOfFileTime(std::uint64_t ticks);
    // A counter's reading in milliseconds, for any reading, without overflow.
    static std::int64_t msOfCount(std::int64_t count, std::int64_t frequency);
};

} // namespace quellmoor::platform::windows
