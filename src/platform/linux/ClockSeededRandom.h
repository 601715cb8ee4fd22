#pragma once

#include "platform/RandomSource.h"

#include <QtGlobal>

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
    void seed(quint64 wallNs, quint64 monotonicNs);
    // The top 24 bits of a draw, scaled by 2^-24: exact in a float and never 1.0.
    static float unitFromBits(quint32 bits);

private:
    quint64 next();

    quint64 state_ = 0;
};

} // namespace quellmoor::platform
