#pragma once

#include "platform/SingleShotTimer.h"

#include <QTimer>

namespace quellmoor::platform {

// A timer on Qt's event loop.
class QtSingleShotTimer : public SingleShotTimer {
public:
    QtSingleShotTimer();
    QtSingleShotTimer(const QtSingleShotTimer&) = delete;
    QtSingleShotTimer& operator=(const QtSingleShotTimer&) = delete;

    // Starting a running timer starts it over.
    void start(std::chrono::milliseconds wait) override;
    void stop() override;
    bool isActive() const override;

    Qt::TimerType timerType() const { return timer_.timerType(); }

private:
    QTimer timer_;
};

} // namespace quellmoor::platform
