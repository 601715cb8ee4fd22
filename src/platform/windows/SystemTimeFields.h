#pragma once

#include "base/DateTime.h"

#include <windows.h>

#include <optional>

namespace quellmoor::platform::windows {

// The UTC moment as SetSystemTime takes it; nothing for a moment outside the years a
// SYSTEMTIME holds (1601 to 30827).
std::optional<SYSTEMTIME> systemTimeFieldsOf(base::UtcTime utc);

} // namespace quellmoor::platform::windows
