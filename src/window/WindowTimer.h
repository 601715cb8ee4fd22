#pragma once

#include "platform/SingleShotTimer.h"

class QTimer;

namespace quellmoor::window {

// One of the window's own timers as a single shot that the logic arms, so that the timer keeps
// its name and owner in the window while the logic decides when it goes off. The timer is
// made single-shot and precise: the shots are aimed at points of a grid, and a coarse timer
// may go off a few percent early or late.
class WindowTimer : public platform::SingleShotTimer {
public:
    explicit WindowTimer(QTimer& timer);
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

    void start(std::chrono::milliseconds wait) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer& timer_;
};

} // namespace quellmoor::window
