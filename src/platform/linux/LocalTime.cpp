#include "LocalTime.h"

#include <ctime>
#include <time.h>

namespace quellmoor::platform {

namespace {
using std::chrono::seconds;

// The zone's offset at a moment; none known (UTC) when the C library cannot convert it.
seconds offsetAt(seconds sinceEpoch) {
    const time_t moment = time_t(sinceEpoch.count());
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return seconds{0};
    return seconds{local.tm_gmtoff};
}
} // namespace

void reloadLocalZone() {
    tzset();
}

base::DateTime localTimeAt(base::UtcTime moment) {
    const seconds whole = std::chrono::floor<seconds>(moment.time_since_epoch());
    return base::DateTime(moment, offsetAt(whole));
}

// No zone changes its offset twice within a day, so the offsets a day either side are the
// only ones that can be in force at the time asked for.
std::optional<base::DateTime> localTimeFromCivil(std::chrono::year_month_day date,
                                                 std::chrono::milliseconds timeOfDay) {
    const std::optional<base::DateTime> asUtc = base::DateTime::fromCivil(date, timeOfDay);
    if (!asUtc)
        return std::nullopt;
    const std::chrono::milliseconds shown = asUtc->utc().time_since_epoch();
    const seconds shownSeconds = std::chrono::floor<seconds>(shown);
    const seconds before = offsetAt(shownSeconds - std::chrono::days{1});
    const seconds after = offsetAt(shownSeconds + std::chrono::days{1});
    // The larger offset gives the earlier moment, so it is tried first.
    const seconds first = before > after ? before : after;
    const seconds second = before > after ? after : before;
    for (const seconds offset : {first, second}) {
        if (offsetAt(shownSeconds - offset) == offset)
            return localTimeAt(base::UtcTime(shown - offset));
    }
    // In a jump forward: read with the offset from before the jump, which lands past it.
    return localTimeAt(base::UtcTime(shown - before));
}

} // namespace quellmoor::platform
