#pragma once

#include "platform/Clock.h"

#include <optional>

namespace quellmoor::platform {

// The machine's wall clock and its monotonic clock. Local readings carry the zone's offset
// of that moment, so that working with them costs no further look-ups of the zone.
class SystemClock : public Clock {
public:
    base::DateTime localNow() const override;
    base::DateTime utcNow() const override;
    std::int64_t monotonicMs() const override;
    std::int64_t bootTimeMs() const override;

private:
    mutable std::optional<std::int64_t> zoneLoadedAtMs_;
};

} // namespace quellmoor::platform
