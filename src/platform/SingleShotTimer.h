#pragma once
#include "base/Signal.h"

#include <chrono>

namespace quellmoor::platform {

// One wait on the monotonic clock, delivered on the thread's event loop.
class SingleShotTimer {
public:
    virtual ~SingleShotTimer() = default;
    // Starts the wait, or starts it over on a timer that is already waiting.
    virtual void start(std::chrono::milliseconds wait) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    base::Signal<> timeout;
};

} // namespace quellmoor::platform
