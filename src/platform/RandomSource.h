#pragma once

namespace quellmoor::platform {

// A pseudo-random generator that is reseeded from the clock before each draw.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseedFromClock() = 0;
    // Uniform in [0, 1).
    virtual float nextUnit() = 0;
};

} // namespace quellmoor::platform
