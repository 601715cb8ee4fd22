// The entry of the clock part, the one symbol this shared module exports.

#include "ClockPart.h"

#include "platform/linux/SystemClockSetter.h"

extern "C" Q_DECL_EXPORT ClockSetter* quellmoor_make_clock_setter(const Clock* clock) {
    return new SystemClockSetter(*clock);
}
