#pragma once

#include "base/Signal.h"
#include "platform/Clock.h"
#include "platform/SingleShotTimer.h"
#include "ui/TickSource.h"

#include <chrono>
#include <cstdint>

namespace quellmoor::view {

// The window's tmrUpdate as a tick source that keeps to a clock that runs through suspend:
// tick N comes N periods after the start, however late the ones before it were delivered, and
// a night asleep counts as the time it was. A repeating timer drifts: a coarse one may go off
// a few percent early or late, which on a busy machine added up to more than two minutes over
// a day of hourly syncs, and one held up past its next tick drops that tick.
//
// Each tick is a single shot armed for the next point of that grid. When the machine slept or
// the event loop was held up past more than one point, the ticks that fell due meanwhile are
// told at once as missed, then one tick is delivered: the count of periods gone by stays
// whole, and whoever counts them can tell a catch-up from a run of ticks. The timer itself
// waits on the monotonic clock, so after a suspend the catch-up comes within one period.
//
// The next shot is armed before a tick is delivered, so the ticks go on while a handler stays
// inside a message box.
class TimerTickSource : public ui::TickSource {
public:
    TimerTickSource(platform::SingleShotTimer& timer, std::chrono::milliseconds period,
                    const platform::Clock& clock);

    void start() override;
    void stop() override;
    bool isActive() const override;

    std::int64_t periodMs() const { return periodMs_; }

    // The ticks that fell due while the machine slept or the loop was held up; the tick that
    // follows at once is the latest of them.
    base::Signal<int> missed;
    base::Signal<> ticked;

private:
    void onTimeout();
    void armNextTick();

    platform::SingleShotTimer& timer_;
    const platform::Clock& clock_;
    const std::int64_t periodMs_;
    std::int64_t startedAtMs_ = 0;
    std::int64_t ticksDelivered_ = 0;
    std::uint64_t starts_ = 0;
    base::Subscription timeout_;
};

} // namespace quellmoor::view
