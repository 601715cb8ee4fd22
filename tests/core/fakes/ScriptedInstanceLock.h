#pragma once

#include "platform/InstanceLock.h"

namespace quellmoor::fakes {

// Answers every check with what the test put in, and counts the checks.
class ScriptedInstanceLock : public platform::InstanceLock {
public:
    Check acquire() override {
        ++calls;
        return answer;
    }
    Check answer;
    int calls = 0;
};

} // namespace quellmoor::fakes
