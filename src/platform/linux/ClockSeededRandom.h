#pragma once

#include "platform/RandomSource.h"

#include <cstdint>

namespace quellmoor::platform {

// SplitMix64 seeded from the nanoseconds of the wall clock and the monotonic clock, so that
// syncs started at different moments draw different servers. The generator is reseeded before
// every draw, so its seeding must be cheap: one 64-bit word, where a Mersenne Twister fills
// 624 words from a seed sequence.
class ClockSeededRandom : public RandomSource {
public:
    ClockSeededRandom();
    void reseedFromClock() override;
    float nextUnit() override;

    // What reseedFromClock does with the two clock readings, in nanoseconds.
    void seed(std::uint64_t wallNs, std::uint64_t monotonicNs);
    // The top 24 bits of a draw, scaled by 2^-24: exact in a float and never 1.0.
    static float unitFromBits(std::uint32_t bits);

private:
    std::uint64_t next();

    std::uint64_t state_ = 0;
};

} // namespace quellmoor::platform
