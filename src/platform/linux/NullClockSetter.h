#pragma once

#include "platform/ClockSetter.h"

namespace quellmoor::platform {

// The dry run: the clock is left alone and the result says so.
class NullClockSetter : public ClockSetter {
public:
    ClockSetResult setUtc(base::UtcTime utc) override;
    bool changesClock() const override { return false; }
};

} // namespace quellmoor::platform
