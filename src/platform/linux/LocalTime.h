#pragma once

#include "base/DateTime.h"

#include <optional>

namespace quellmoor::platform {

// The system's local time zone as the C library knows it: TZ when it is set, /etc/localtime
// otherwise. Both conversions use the zone the last tzset() loaded; the C library loads it once
// on its own and then only when asked, so whoever must follow a change of zone calls
// reloadLocalZone() first.
void reloadLocalZone();

// The moment as the local clock shows it: with the offset the zone keeps at that moment,
// daylight saving time included.
base::DateTime localTimeAt(base::UtcTime moment);

// The moment at which the local clock shows this date and time. Where the clock is put back
// and shows it twice, the earlier of the two; where it jumps over it, the reading as far past
// the jump as the time lies past its start (02:30 in a jump from 02:00 to 03:00 is 03:30).
// Nothing for a date that does not exist or a time of day outside [00:00, 24:00).
std::optional<base::DateTime> localTimeFromCivil(std::chrono::year_month_day date,
                                                 std::chrono::milliseconds timeOfDay);

} // namespace quellmoor::platform
