#pragma once

#include "platform/RandomSource.h"

#include <QtGlobal>
#include <random>

// A Mersenne Twister seeded from the nanoseconds of the wall clock and the monotonic clock,
// so that syncs started at different moments draw different servers.
class ClockSeededRandom : public RandomSource {
public:
    ClockSeededRandom();
    void reseedFromClock() override;
    float nextUnit() override;

    // The top 24 bits of a draw, scaled by 2^-24: exact in a float and never 1.0.
    static float unitFromBits(quint32 bits);

private:
    std::mt19937 generator_;
};
