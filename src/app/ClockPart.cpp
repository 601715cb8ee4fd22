// The clock module: its one entry, the only symbol it exports.

#include "ClockPart.h"

#include "platform/linux/SystemClockSetter.h"

extern "C" quellmoor::platform::ClockSetter*
quellmoor_make_clock_setter(const quellmoor::platform::Clock* clock,
                            quellmoor::platform::EventLoop* loop) {
    return new quellmoor::platform::SystemClockSetter(*clock, *loop);
}
