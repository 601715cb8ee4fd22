#pragma once

#include "base/DateTime.h"

#include <string>

namespace quellmoor::platform::windows {

// Setting the system clock with SetSystemTime, in UTC, to the millisecond the value carries,
// and what Windows answered: refused with its own words (GetLastError()) when it did not set
// it, as without the privilege to (ERROR_PRIVILEGE_NOT_HELD). The clock setter the sync talks
// to is built on it.
struct SystemClockSetting {
    bool set = false;
    std::string refusal; // why not, when not set
};
SystemClockSetting setSystemClockUtc(base::UtcTime utc);

} // namespace quellmoor::platform::windows
