#include "OffsetEstimate.h"

#include <algorithm>

namespace quellmoor::sync {

namespace {
// The remainder that is never negative, for moments before the epoch and negative offsets.
std::int64_t floorMod(std::int64_t value, std::int64_t modulus) {
    const std::int64_t remainder = value % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

// Halves toward minus infinity, so that the middle of [-3, 0) is -2, as of [1, 4) is 2.
std::int64_t floorHalf(std::int64_t value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

OffsetInterval intersection(const OffsetInterval& a, const OffsetInterval& b) {
    return {std::max(a.lowMs, b.lowMs), std::min(a.highMs, b.highMs)};
}

// A query's start is timed to the millisecond; this keeps a timer that fires a little early
// from putting the server's reading on the wrong side of its second.
constexpr std::int64_t TimerSlackMs = 2;
} // namespace

std::int64_t OffsetInterval::middleMs() const {
    return lowMs + floorHalf(widthMs());
}

// The server read S at a moment t in [earliest, latest]: S <= t + offset < S + 1 s, so the
// offset lies in [S - latest, S + 1 s - earliest).
void OffsetEstimate::add(std::int64_t namedSecondMs, std::int64_t earliestReadMs,
                         std::int64_t latestReadMs) {
    const OffsetInterval reply{namedSecondMs - std::max(earliestReadMs, latestReadMs),
                               namedSecondMs + SecondMs - std::min(earliestReadMs, latestReadMs)};
    all_ = replies_ == 0 ? reply : intersection(all_, reply);
    beforeLast_ = replies_ == 0 ? reply : last_;
    last_ = reply;
    ++replies_;
}

OffsetInterval OffsetEstimate::proven() const {
    return intersection(beforeLast_, last_);
}

std::int64_t OffsetEstimate::claimUncertaintyMs() const {
    const OffsetInterval held = proven();
    return std::max({claimMs() - held.lowMs, held.highMs - claimMs(), std::int64_t(0)});
}

bool OffsetEstimate::lastTwoBracket() const {
    return replies_ >= 2 && proven().widthMs() < SecondMs / 2;
}

std::int64_t OffsetEstimate::nextStartMs(std::int64_t earliestStartMs,
                                         std::int64_t startToReadMs) const {
    const std::int64_t serverReading = earliestStartMs + startToReadMs + middleMs();
    return earliestStartMs + floorMod(-serverReading, SecondMs);
}

// From below: the server reads no earlier than the start, so a start at which even the lowest
// offset puts the server past its turn names the second after it. From above: the time of day
// leaves the server no later than it arrives, so a start at which even the highest offset puts
// that arrival before the turn names the second before it.
std::int64_t OffsetEstimate::confirmingStartMs(std::int64_t earliestStartMs,
                                               std::int64_t startToLatestMs) const {
    const std::int64_t serverAtStart =
        lastSetTheTop() ? earliestStartMs + lowMs() - TimerSlackMs
                        : earliestStartMs + startToLatestMs + highMs() + TimerSlackMs;
    return earliestStartMs + floorMod(-serverAtStart, SecondMs);
}

} // namespace quellmoor::sync
