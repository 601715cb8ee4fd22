#include "PlatformServices.h"

#include "ClockPart.h"

#include "platform/linux/NullClockSetter.h"
#include "sync/ClockSync.h"

namespace quellmoor::app {

namespace {
std::unique_ptr<platform::ClockSetter> clockSetterFor(bool dryRun, const platform::Clock& clock) {
    if (dryRun)
        return std::make_unique<platform::NullClockSetter>();
    return makeSystemClockSetter(clock);
}
} // namespace

PlatformServices::PlatformServices(bool dryRun)
    : connection(sync::ClockSync::MaxReplyBytes), clockSetter(clockSetterFor(dryRun, clock)) {}

} // namespace quellmoor::app
