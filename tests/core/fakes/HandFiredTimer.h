#pragma once

#include "platform/SingleShotTimer.h"

namespace quellmoor::fakes {

// A single shot that goes off when the test fires it, and remembers the wait it was last armed
// with. As a real one, a shot that went off is no longer active until it is armed again.
class HandFiredTimer : public platform::SingleShotTimer {
public:
    void start(std::chrono::milliseconds wait) override {
        active_ = true;
        interval = wait.count();
        ++starts;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    // Goes off as the event loop would deliver it; a stopped timer does not.
    bool fire() {
        if (!active_)
            return false;
        active_ = false;
        timeout();
        return true;
    }

    long long interval = 0;
    int starts = 0;

private:
    bool active_ = false;
};

} // namespace quellmoor::fakes
