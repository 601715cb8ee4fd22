#pragma once

#include "platform/Clock.h"

#include <optional>

namespace quellmoor::platform {

// The machine's wall clock and its monotonic clock. Local readings carry the zone's offset
// of that moment (Qt::OffsetFromUTC), so that working with them costs no further look-ups of
// the zone.
class SystemClock : public Clock {
public:
    QDateTime localNow() const override;
    QDateTime utcNow() const override;
    qint64 monotonicMs() const override;
    qint64 bootTimeMs() const override;

private:
    mutable std::optional<qint64> zoneLoadedAtMs_;
};

} // namespace quellmoor::platform
