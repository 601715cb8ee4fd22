#pragma once

#include "platform/ClockSetter.h"

namespace quellmoor::platform {

// Sets CLOCK_REALTIME directly. Needs CAP_SYS_TIME; without it the result is Refused with the
// system's words for the failure ("Operation not permitted").
class SettimeClockSetter : public ClockSetter {
public:
    ClockSetResult setUtc(base::UtcTime utc) override;
};

} // namespace quellmoor::platform
