#include "TimerTickSource.h"

#include <algorithm>
#include <limits>

namespace quellmoor::view {

TimerTickSource::TimerTickSource(platform::SingleShotTimer& timer, std::chrono::milliseconds period,
                                 const platform::Clock& clock)
    : timer_(timer), clock_(clock),
      periodMs_(std::max<std::int64_t>(1, std::int64_t(period.count()))) {
    timeout_ = timer_.timeout.connect([this] { onTimeout(); });
}

// Also on a running source: the period starts over, so that the first tick after a switch of
// the schedule is a whole minute after it, like every other.
void TimerTickSource::start() {
    ++starts_;
    startedAtMs_ = clock_.bootTimeMs();
    ticksDelivered_ = 0;
    armNextTick();
}

void TimerTickSource::stop() {
    timer_.stop();
}

bool TimerTickSource::isActive() const {
    return timer_.isActive();
}

void TimerTickSource::onTimeout() {
    // The grid points passed by now; a shot that came a hair early counts as due.
    const std::int64_t elapsed = clock_.bootTimeMs() - startedAtMs_;
    const std::int64_t due = std::max<std::int64_t>(1, elapsed / periodMs_ - ticksDelivered_);
    ticksDelivered_ += due;
    armNextTick();
    const std::uint64_t startsBefore = starts_;
    if (due > 1)
        missed(int(std::min<std::int64_t>(due - 1, std::numeric_limits<int>::max())));
    // A handler of the catch-up that switched the source off or started it over has ended
    // it: the tick belonged to the old start.
    if (starts_ == startsBefore && timer_.isActive())
        ticked();
}

void TimerTickSource::armNextTick() {
    const std::int64_t dueMs = startedAtMs_ + (ticksDelivered_ + 1) * periodMs_;
    timer_.start(std::chrono::milliseconds(std::max<std::int64_t>(0, dueMs - clock_.bootTimeMs())));
}

} // namespace quellmoor::view
