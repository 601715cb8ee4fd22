#include "SettimeClockSetter.h"

#include "SystemError.h"

#include "platform/VisibleTextUtf8.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace quellmoor::platform {

ClockSetResult SettimeClockSetter::setUtc(base::UtcTime utc) {
    using namespace std::chrono;
    // Whole seconds rounded down, so that the nanoseconds are never negative, before 1970 too.
    const sys_seconds whole = floor<seconds>(utc);
    timespec value{};
    value.tv_sec = time_t(whole.time_since_epoch().count());
    value.tv_nsec = long(duration_cast<nanoseconds>(utc - whole).count());
    if (clock_settime(CLOCK_REALTIME, &value) != 0)
        return ClockSetResult::refused(VisibleText::visible(systemError(errno)));
    return ClockSetResult::set();
}

} // namespace quellmoor::platform
