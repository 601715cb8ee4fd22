/*
 * Sets the clock through setSystemClockUtc and turns its answer into a ClockSetResult, passing on
 * the text of a refusal.
 */
#include "WindowsClockSetter.h"

#include "SystemClockSetting.h"

namespace quellmoor::platform::windows {

ClockSetResult WindowsClockSetter::setUtc(base::UtcTime utc) {
    const SystemClockSetting setting = setSystemClockUtc(utc);
    return setting.set ? ClockSetResult::set() : ClockSetResult::refused(setting.refusal);
}

} // namespace quellmoor::platform::windows
