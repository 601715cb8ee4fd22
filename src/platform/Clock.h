#pragma once

#include <QDateTime>

namespace quellmoor::platform {

// The wall clock and a monotonic clock. Waits are measured on the monotonic one so that a
// clock set meanwhile, midnight or a daylight-saving change cannot stretch or cut them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime localNow() const = 0;
    virtual QDateTime utcNow() const = 0;
    virtual qint64 monotonicMs() const = 0;
    // Like the monotonic clock, but it also runs while the machine is suspended.
    virtual qint64 bootTimeMs() const = 0;
};

} // namespace quellmoor::platform
