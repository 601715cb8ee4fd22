#pragma once

#include "base/DateTime.h"

#include <cstdint>

namespace quellmoor::platform {

// The wall clock and a monotonic clock. Waits are measured on the monotonic one so that a
// clock set meanwhile, midnight or a daylight-saving change cannot stretch or cut them.
class Clock {
public:
    virtual ~Clock() = default;
    // The wall clock with the local zone's offset of that moment.
    virtual base::DateTime localNow() const = 0;
    // The wall clock at offset zero.
    virtual base::DateTime utcNow() const = 0;
    // Milliseconds from an arbitrary start; only differences between readings mean anything.
    virtual std::int64_t monotonicMs() const = 0;
    // Like the monotonic clock, but it also runs while the machine is suspended.
    virtual std::int64_t bootTimeMs() const = 0;
};

} // namespace quellmoor::platform
