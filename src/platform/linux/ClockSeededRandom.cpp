#include "ClockSeededRandom.h"

#include <chrono>

namespace {
constexpr int FloatMantissaBits = 24;

quint64 nanosecondsOf(auto clockNow) {
    return quint64(
        std::chrono::duration_cast<std::chrono::nanoseconds>(clockNow.time_since_epoch()).count());
}
} // namespace

ClockSeededRandom::ClockSeededRandom() {
    reseedFromClock();
}

void ClockSeededRandom::reseedFromClock() {
    const quint64 wall = nanosecondsOf(std::chrono::system_clock::now());
    const quint64 monotonic = nanosecondsOf(std::chrono::steady_clock::now());
    std::seed_seq seed{quint32(wall), quint32(wall >> 32), quint32(monotonic),
                       quint32(monotonic >> 32)};
    generator_.seed(seed);
}

float ClockSeededRandom::nextUnit() {
    return unitFromBits(quint32(generator_()));
}

float ClockSeededRandom::unitFromBits(quint32 bits) {
    constexpr float scale = 1.0f / float(1u << FloatMantissaBits);
    return float(bits >> (32 - FloatMantissaBits)) * scale;
}
