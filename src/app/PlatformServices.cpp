#include "PlatformServices.h"

#include "ClockPart.h"

#include "platform/linux/NullClockSetter.h"
#include "sync/ClockSync.h"

namespace {
std::unique_ptr<ClockSetter> clockSetterFor(bool dryRun, const Clock& clock) {
    if (dryRun)
        return std::make_unique<NullClockSetter>();
    return makeSystemClockSetter(clock);
}
} // namespace

PlatformServices::PlatformServices(bool dryRun)
    : connection(ClockSync::MaxReplyBytes), clockSetter(clockSetterFor(dryRun, clock)) {}
