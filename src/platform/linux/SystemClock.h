#pragma once

#include "platform/Clock.h"

// The machine's wall clock and its monotonic clock.
class SystemClock : public Clock {
public:
    QDateTime localNow() const override;
    QDateTime utcNow() const override;
    qint64 monotonicMs() const override;
};
