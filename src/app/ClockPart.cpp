// The entry of the clock part, the one symbol this shared module exports.

#include "ClockPart.h"

#include "platform/linux/SystemClockSetter.h"

namespace quellmoor::app {

extern "C" Q_DECL_EXPORT platform::ClockSetter*
quellmoor_make_clock_setter(const platform::Clock* clock) {
    return new platform::SystemClockSetter(*clock);
}

} // namespace quellmoor::app
