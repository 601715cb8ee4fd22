#include "ClockSeededRandom.h"

#include <chrono>

namespace quellmoor::platform {

namespace {
constexpr int FloatMantissaBits = 24;
constexpr int HalfWordBits = 32;

std::uint64_t nanosecondsOf(auto clockNow) {
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(clockNow.time_since_epoch()).count());
}

constexpr std::uint64_t rotateLeft(std::uint64_t value, int bits) {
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
void ClockSeededRandom::seed(std::uint64_t wallNs, std::uint64_t monotonicNs) {
    state_ = wallNs ^ rotateLeft(monotonicNs, HalfWordBits);
}

float ClockSeededRandom::nextUnit() {
    return unitFromBits(std::uint32_t(next() >> HalfWordBits));
}

// SplitMix64 (Steele, Lea and Flood): every bit of the state reaches every bit of the draw.
std::uint64_t ClockSeededRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float ClockSeededRandom::unitFromBits(std::uint32_t bits) {
    constexpr float scale = 1.0f / float(1u << FloatMantissaBits);
    return float(bits >> (32 - FloatMantissaBits)) * scale;
}

} // namespace quellmoor::platform
