/*
 * Turns a 64-bit state into floats from 0 up to but not including 1: construction and each reseed
 * replace the state, and each draw advances it.
 */
#include "WindowsRandom.h"

#include <windows.h>

#include <bcrypt.h>

namespace quellmoor::platform::windows {

namespace {
constexpr int FloatMantissaBits = 24;
constexpr int HalfWordBits = 32;

std::uint64_t clockSeed() {
    FILETIME wall{};
    GetSystemTimePreciseAsFileTime(&wall);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const std::uint64_t wallTicks = (std::uint64_t(wall.dwHighDateTime) << 32) | wall.dwLowDateTime;
    const auto count = std::uint64_t(counter.QuadPart);
    // Swapping the counter's halves lays its fast-changing low bits over the wall clock's slow
    // high ones: a count of 1 becomes 2^32.
    return wallTicks ^ ((count << HalfWordBits) | (count >> HalfWordBits));
}
} // namespace

WindowsRandom::WindowsRandom() {
    reseedFromClock();
}

void WindowsRandom::reseedFromClock() {
    std::uint64_t seed = 0;
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    state_ = BCRYPT_SUCCESS(status) ? seed : clockSeed();
}

float WindowsRandom::nextUnit() {
    return unitFromBits(std::uint32_t(next() >> HalfWordBits));
}

// SplitMix64 (Steele, Lea and Flood): every bit of the state reaches every bit of the draw.
std::uint64_t WindowsRandom::next() {
    // Wraps modulo 2^64; the step is odd, so the state passes through every value before
    // repeating, and any seed will do, even zero.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float WindowsRandom::unitFromBits(std::uint32_t bits) {
    constexpr float scale = 1.0f / float(1u << FloatMantissaBits);
    // 0x80000000 gives 0.5, 0xFFFFFFFF gives 16777215 / 16777216, and anything below 256 gives 0.
    return float(bits >> (32 - FloatMantissaBits)) * scale;
}

} // namespace quellmoor::platform::windows
