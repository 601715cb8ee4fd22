#include "NullClockSetter.h"

namespace quellmoor::platform {

ClockSetResult NullClockSetter::setUtc(const QDateTime& /*utc*/) {
    return ClockSetResult::notSet();
}

} // namespace quellmoor::platform
