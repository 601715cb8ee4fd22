#pragma once

#include "base/DateTime.h"
#include "platform/Clock.h"

#include <chrono>
#include <cstdint>

namespace quellmoor::fakes {

// A clock that moves only when the test moves it, at a fixed UTC offset so that no test depends
// on the machine's zone. Its monotonic and boot-time clocks start apart, as real ones do.
class SteppedClock : public platform::Clock {
public:
    explicit SteppedClock(base::DateTime localStart = base::DateTime())
        : utc_(localStart.utc()), offset_(localStart.utcOffset()) {}

    base::DateTime localNow() const override { return base::DateTime(utc_, offset_); }
    base::DateTime utcNow() const override { return base::DateTime(utc_); }
    std::int64_t monotonicMs() const override { return monotonic_; }
    std::int64_t bootTimeMs() const override { return bootTime_; }

    // Time passes: every clock moves.
    void advanceMs(std::int64_t ms) {
        utc_ += std::chrono::milliseconds(ms);
        monotonic_ += ms;
        bootTime_ += ms;
    }
    // The machine sleeps: the wall clock and the boot-time clock move, the monotonic one not.
    void suspendMs(std::int64_t ms) {
        utc_ += std::chrono::milliseconds(ms);
        bootTime_ += ms;
    }
    // The wall clock is set: only it moves.
    void setUtc(base::UtcTime utc) { utc_ = utc; }

private:
    base::UtcTime utc_;
    std::chrono::seconds offset_;
    std::int64_t monotonic_ = 1'000'000;
    std::int64_t bootTime_ = 2'000'000;
};

} // namespace quellmoor::fakes
