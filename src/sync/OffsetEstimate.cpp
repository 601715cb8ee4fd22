#include "OffsetEstimate.h"

#include <algorithm>

namespace quellmoor::sync {

namespace {
// The remainder that is never negative, for moments before the epoch and negative offsets.
qint64 floorMod(qint64 value, qint64 modulus) {
    const qint64 remainder = value % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

// Halves toward minus infinity, so that the middle of [-3, 0) is -2, as of [1, 4) is 2.
qint64 floorHalf(qint64 value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}
} // namespace

// The server read S at a moment t in [earliest, latest]: S <= t + offset < S + 1 s, so the
// offset lies in [S - latest, S + 1 s - earliest).
void OffsetEstimate::add(qint64 namedSecondMs, qint64 earliestReadMs, qint64 latestReadMs) {
    const qint64 low = namedSecondMs - std::max(earliestReadMs, latestReadMs);
    const qint64 high = namedSecondMs + SecondMs - std::min(earliestReadMs, latestReadMs);
    low_ = replies_ == 0 ? low : std::max(low_, low);
    high_ = replies_ == 0 ? high : std::min(high_, high);
    ++replies_;
}

qint64 OffsetEstimate::middleMs() const {
    return low_ + floorHalf(high_ - low_);
}

qint64 OffsetEstimate::nextStartMs(qint64 earliestStartMs, qint64 startToReadMs) const {
    const qint64 serverReading = earliestStartMs + startToReadMs + middleMs();
    return earliestStartMs + floorMod(-serverReading, SecondMs);
}

} // namespace quellmoor::sync
