#pragma once

#include "base/DateTime.h"

#include <optional>
#include <string_view>

namespace quellmoor::log {

// A UTC time in ISO 8601 as a history line of JSON may give it, UTF-8, always ending in 'Z':
// yyyy-MM-dd, then 'T', 't' or a blank, then HH, HH:mm or HH:mm:ss, the last field with a
// fraction after '.' or ',' if it likes, and 24:00 for the end of the day. The date's two
// separators may be any punctuation. Years 1 to 9999; nothing for anything else.
std::optional<base::UtcTime> isoUtcTimeOf(std::string_view utf8);

} // namespace quellmoor::log
