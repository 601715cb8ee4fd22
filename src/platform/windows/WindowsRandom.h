#pragma once

#include "platform/RandomSource.h"

#include <cstdint>

namespace quellmoor::platform::windows {

// SplitMix64 seeded from the system's random numbers (BCryptGenRandom) at each reseed, so
// that syncs started at different moments, or at the same moment on two machines, draw
// different servers; from the clocks where the system will not give any.
class WindowsRandom : public RandomSource {
public:
    WindowsRandom();
    void reseedFromClock() override;
    float nextUnit() override;

    // The top 24 bits of a draw, scaled by 2^-24: exact in a float and never 1.0.
    static float unitFromBits(std::uint32_t bits);

private:
    std::uint64_t next();
    std::uint64_t state_ = 0;
};

} // namespace quellmoor::platform::windows
