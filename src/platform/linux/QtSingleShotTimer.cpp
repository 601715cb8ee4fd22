#include "QtSingleShotTimer.h"

#include <algorithm>

QtSingleShotTimer::QtSingleShotTimer(QObject* parent) : SingleShotTimer(parent) {
    timer_.setSingleShot(true);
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
