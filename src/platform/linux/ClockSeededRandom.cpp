#include "ClockSeededRandom.h"

#include <chrono>

namespace quellmoor::platform {

namespace {
constexpr int FloatMantissaBits = 24;
constexpr int HalfWordBits = 32;

quint64 nanosecondsOf(auto clockNow) {
    return quint64(
        std::chrono::duration_cast<std::chrono::nanoseconds>(clockNow.time_since_epoch()).count());
}

constexpr quint64 rotateLeft(quint64 value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}
} // namespace

ClockSeededRandom::ClockSeededRandom() {
    reseedFromClock();
}

void ClockSeededRandom::reseedFromClock() {
    seed(nanosecondsOf(std::chrono::system_clock::now()),
         nanosecondsOf(std::chrono::steady_clock::now()));
}

// The monotonic reading goes into the high half, where the wall clock's nanoseconds change
// least, so that a wall clock set back to an earlier moment still gives a fresh seed.
void ClockSeededRandom::seed(quint64 wallNs, quint64 monotonicNs) {
    state_ = wallNs ^ rotateLeft(monotonicNs, HalfWordBits);
}

float ClockSeededRandom::nextUnit() {
    return unitFromBits(quint32(next() >> HalfWordBits));
}

// SplitMix64 (Steele, Lea and Flood): every bit of the state reaches every bit of the draw.
quint64 ClockSeededRandom::next() {
    quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float ClockSeededRandom::unitFromBits(quint32 bits) {
    constexpr float scale = 1.0f / float(1u << FloatMantissaBits);
    return float(bits >> (32 - FloatMantissaBits)) * scale;
}

} // namespace quellmoor::platform
