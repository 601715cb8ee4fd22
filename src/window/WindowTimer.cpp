#include "WindowTimer.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace quellmoor::window {

WindowTimer::WindowTimer(QTimer& timer) : timer_(timer) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { timeout(); });
}

// A wait beyond what the timer holds is cut to its longest; a start on a running timer
// starts it over.
void WindowTimer::start(std::chrono::milliseconds wait) {
    timer_.start(std::clamp<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0),
                                                       std::chrono::milliseconds(INT_MAX)));
}

void WindowTimer::stop() {
    timer_.stop();
}

bool WindowTimer::isActive() const {
    return timer_.isActive();
}

} // namespace quellmoor::window
