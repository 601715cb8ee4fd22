#include "NullClockSetter.h"

ClockSetResult NullClockSetter::setUtc(const QDateTime& /*utc*/) {
    return ClockSetResult::notSet();
}
