#pragma once

#include "platform/ClockSetter.h"

namespace quellmoor::platform::windows {

// The sync's clock setter on Windows: SetSystemTime in UTC, answered at once. A refusal keeps
// Windows' own words, so that the log and the window say what the system said.
class WindowsClockSetter : public ClockSetter {
public:
    ClockSetResult setUtc(base::UtcTime utc) override;
};

} // namespace quellmoor::platform::windows
