// The clock module: its one entry, the only symbol it exports.

#include "ClockPart.h"

#include "platform/linux/DBusExitOrder.h"
#include "platform/linux/SystemClockSetter.h"

extern "C" quellmoor::platform::ClockSetter*
quellmoor_make_clock_setter(const quellmoor::platform::Clock* clock) {
    // The program itself has no Qt to do it first: the setter's bus connection comes next.
    quellmoor::platform::buildMetaTypeRegistryBeforeDBus();
    return new quellmoor::platform::SystemClockSetter(*clock);
}
