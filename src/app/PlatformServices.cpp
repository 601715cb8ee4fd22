/*
 * Builds the services of a run and settles, once, which clock setter it uses.
 */
#include "PlatformServices.h"

#include "ClockPart.h"

#include "platform/linux/NullClockSetter.h"
#include "sync/ClockSync.h"

namespace quellmoor::app {

namespace {
SystemClockSetter clockSetterFor(bool dryRun, const platform::Clock& clock,
                                 platform::EventLoop& loop) {
    // Returns before makeSystemClockSetter() is reached, with an empty problem text.
    if (dryRun)
        return {std::make_unique<platform::NullClockSetter>(), {}};
    return makeSystemClockSetter(clock, loop);
}
} // namespace

PlatformServices::PlatformServices(platform::EventLoop& eventLoop, bool dryRun)
    : loop(eventLoop), connection(eventLoop, sync::ClockSync::MaxReplyBytes),
      deadlineTimer(eventLoop.makeTimer()) {
    // Chosen in the body, where the clock member it is given has already been constructed.
    SystemClockSetter chosen = clockSetterFor(dryRun, clock, eventLoop);
    clockSetter = std::move(chosen.setter);
    clockSetterProblem = chosen.problem;
}

} // namespace quellmoor::app
