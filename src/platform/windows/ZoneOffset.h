#pragma once

#include <windows.h>

#include <cstdint>

namespace quellmoor::platform::windows {

// The offset in seconds that the zone keeps at a UTC moment by its rules: the local reading
// they give for it, less the moment itself. No offset when Windows cannot convert the moment.
std::int64_t utcOffsetSecondsAt(const TIME_ZONE_INFORMATION& zone, const FILETIME& utc);

} // namespace quellmoor::platform::windows
