#include "QtSingleShotTimer.h"

#include <algorithm>
#include <climits>

namespace quellmoor::platform {

QtSingleShotTimer::QtSingleShotTimer() {
    timer_.setSingleShot(true);
    // The user sees this wait end; a coarse timer may end it up to 5 % early.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { timeout(); });
}

void QtSingleShotTimer::start(std::chrono::milliseconds wait) {
    timer_.start(std::clamp<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0),
                                                       std::chrono::milliseconds(INT_MAX)));
}

void QtSingleShotTimer::stop() {
    timer_.stop();
}

bool QtSingleShotTimer::isActive() const {
    return timer_.isActive();
}

} // namespace quellmoor::platform
