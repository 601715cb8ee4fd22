#include "QtSingleShotTimer.h"

#include <algorithm>

namespace quellmoor::platform {

QtSingleShotTimer::QtSingleShotTimer(QObject* parent) : SingleShotTimer(parent), timer_(this) {
    timer_.setSingleShot(true);
    // The user sees this wait end; a coarse timer may end it up to 5 % early.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SingleShotTimer::timeout);
}

void QtSingleShotTimer::start(int milliseconds) {
    timer_.start(std::max(0, milliseconds));
}

void QtSingleShotTimer::stop() {
    timer_.stop();
}

bool QtSingleShotTimer::isActive() const {
    return timer_.isActive();
}

} // namespace quellmoor::platform
