#pragma once

#include "MaybeError.h"

namespace quellmoor::platform {

// Whether another instance of the program runs in this user's session. The first instance
// holds the lock for its whole life; the system drops it when that process ends, however it
// ends, so a crashed instance never blocks the next start.
class InstanceLock {
public:
    struct Check {
        bool anotherRunning = false;
        MaybeError error;
    };
    virtual ~InstanceLock() = default;
    virtual Check acquire() = 0;
};

} // namespace quellmoor::platform
