#include "TimerTickSource.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace quellmoor::view {

TimerTickSource::TimerTickSource(QTimer& timer, const platform::Clock& clock)
    : timer_(timer), clock_(clock), periodMs_(std::max(1, timer.interval())) {
    // A coarse timer may fire a few percent early or late; the grid is only as good as the
    // single shots that hit it.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TimerTickSource::onTimeout);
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
    const qint64 elapsed = clock_.bootTimeMs() - startedAtMs_;
    const qint64 due = std::max<qint64>(1, elapsed / periodMs_ - ticksDelivered_);
    ticksDelivered_ += due;
    armNextTick();
    const quint64 startsBefore = starts_;
    if (due > 1)
        emit missed(int(std::min<qint64>(due - 1, std::numeric_limits<int>::max())));
    // A handler of the catch-up that switched the source off or started it over has ended
    // it: the tick belonged to the old start.
    if (starts_ == startsBefore && timer_.isActive())
        emit ticked();
}

void TimerTickSource::armNextTick() {
    const qint64 dueMs = startedAtMs_ + (ticksDelivered_ + 1) * periodMs_;
    timer_.start(int(std::max<qint64>(0, dueMs - clock_.bootTimeMs())));
}

} // namespace quellmoor::view
