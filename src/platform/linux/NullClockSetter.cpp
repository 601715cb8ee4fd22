/*
 * Answers a request to set the clock with notSet(), whatever the time.
 */
#include "NullClockSetter.h"

namespace quellmoor::platform {

ClockSetResult NullClockSetter::setUtc(base::UtcTime /*utc*/) {
    return ClockSetResult::notSet();
}

} // namespace quellmoor::platform
