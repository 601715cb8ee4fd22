#pragma once

#include "platform/InstanceLock.h"

#include <string>

namespace quellmoor::platform::windows {

// A named mutex in the user's session ("Local\..."): the first instance makes it and holds
// its handle for its whole life; Windows drops the mutex with the last handle, so a crashed
// instance never blocks the next start. The mutex is never taken, only made: that it exists
// already is the answer.
class NamedMutexInstanceLock : public InstanceLock {
public:
    static constexpr char DefaultName[] = "Local\\Quellmoor.Instance";

    explicit NamedMutexInstanceLock(std::string name = DefaultName);
    ~NamedMutexInstanceLock() override;
    NamedMutexInstanceLock(const NamedMutexInstanceLock&) = delete;
    NamedMutexInstanceLock& operator=(const NamedMutexInstanceLock&) = delete;

    // Once held, asking again finds only this instance's own.
    Check acquire() override;

private:
    std::string name_;
    void* mutex_ = nullptr;
};

} // namespace quellmoor::platform::windows
