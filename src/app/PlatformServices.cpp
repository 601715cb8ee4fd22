#include "PlatformServices.h"

#include "platform/linux/NullClockSetter.h"
#include "platform/linux/SystemClockSetter.h"
#include "sync/ClockSync.h"

namespace {
std::unique_ptr<ClockSetter> clockSetterFor(bool dryRun, const Clock& clock) {
    if (dryRun)
        return std::make_unique<NullClockSetter>();
    return std::make_unique<SystemClockSetter>(clock);
}
} // namespace

PlatformServices::PlatformServices(bool dryRun)
    : connection(ClockSync::MaxReplyBytes), clockSetter(clockSetterFor(dryRun, clock)) {}
