#include "TimerTickSource.h"

#include <QTimer>
#include <algorithm>

TimerTickSource::TimerTickSource(QTimer& timer, const Clock& clock)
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
    startedAtMs_ = clock_.monotonicMs();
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
    // The grid points that have passed by now; a shot that came a hair early counts as due.
    const qint64 elapsed = clock_.monotonicMs() - startedAtMs_;
    ticksDelivered_ = std::max(ticksDelivered_ + 1, elapsed / periodMs_);
    armNextTick();
}

void TimerTickSource::armNextTick() {
    const qint64 dueMs = startedAtMs_ + (ticksDelivered_ + 1) * periodMs_;
    timer_.start(int(std::max<qint64>(0, dueMs - clock_.monotonicMs())));
}
