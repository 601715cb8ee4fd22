#pragma once

#include "SettimeClockSetter.h"
#include "TimedatedClockSetter.h"

namespace quellmoor::platform {

// The clock setter of a normal run: timedated when the system bus offers it (it asks polkit,
// so an ordinary user can be allowed), otherwise clock_settime, which needs CAP_SYS_TIME.
// The choice is made on every call. A refusal by timedated stands: going around it would
// fight the time service it names.
class SystemClockSetter : public ClockSetter {
public:
    // Timedated on the system bus, or on the bus at `busAddress` when one is given; the
    // answers to requests come from `loop`.
    SystemClockSetter(const Clock& clock, EventLoop& loop, const std::string& busAddress = {});
    ClockSetResult setUtc(base::UtcTime utc) override;
    void requestUtc(base::UtcTime utc, ClockSetAnswer answer) override;
    void requestAutomaticTimeOff(ClockSetAnswer answer) override;

private:
    TimedatedClockSetter timedated_;
    SettimeClockSetter settime_;
};

} // namespace quellmoor::platform
