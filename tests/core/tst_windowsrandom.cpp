/*
 * Checks how random bits become a float in [0, 1), and that draws vary within a run and from one
 * reseed to the next.
 */
#include "platform/windows/WindowsRandom.h"

#include <doctest/doctest.h>

#include <set>
#include <vector>

using quellmoor::platform::windows::WindowsRandom;

// The low 8 bits are dropped and the rest divided by 2^24: 0xFF gives 0, 0x100 gives 1/16777216. A
// float holds 24 significant bits, so the results compare exactly, and the largest draw does not
// round up to 1.
TEST_CASE("the top 24 bits of a draw give a unit below 1, exactly") {
    struct Case {
        unsigned bits;
        float unit;
    };
    const Case cases[] = {
        {0u, 0.0f},
        {0xFFu, 0.0f},
        {0x100u, 1.0f / 16777216.0f},
        {0x80000000u, 0.5f},
        {0xFFFFFFFFu, 16777215.0f / 16777216.0f},
    };
    for (const Case& c : cases) {
        CAPTURE(c.bits);
        CHECK(WindowsRandom::unitFromBits(c.bits) == c.unit);
    }
}

TEST_CASE("draws are spread over [0, 1) and a reseed starts a new run") {
    WindowsRandom random;
    std::set<float> seen;
    for (int i = 0; i < 1000; ++i) {
        const float unit = random.nextUnit();
        CHECK(unit >= 0.0f);
        CHECK(unit < 1.0f);
        seen.insert(unit);
    }
    // A few equal draws are allowed, since chance can repeat one of the 2^24 values.
    CHECK(seen.size() > 900);

    std::vector<float> firstRun;
    std::vector<float> secondRun;
    random.reseedFromClock();
    for (int i = 0; i < 4; ++i)
        firstRun.push_back(random.nextUnit());
    random.reseedFromClock();
    for (int i = 0; i < 4; ++i)
        secondRun.push_back(random.nextUnit());
    CHECK(firstRun != secondRun);
}
