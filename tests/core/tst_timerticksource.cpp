#include "core/fakes/HandFiredTimer.h"
#include "core/fakes/SteppedClock.h"

#include "base/Signal.h"
#include "view/TimerTickSource.h"

#include <cstdint>
#include <doctest/doctest.h>
#include <string>
#include <vector>

using namespace quellmoor::view;
using namespace quellmoor::fakes;

namespace {
constexpr std::int64_t Minute = 60000;

// tmrUpdate over the fake boot-time clock and a timer fired by hand: a tick is made by moving
// the clock and letting the shot go off, and the test reads what the source armed next.
struct Rig {
    SteppedClock clock;
    HandFiredTimer timer;
    TimerTickSource source{timer, std::chrono::milliseconds(Minute), clock};
    int ticks = 0;
    std::vector<int> missed;
    quellmoor::base::Subscriptions subscriptions;
    std::int64_t startedAt = 0;

    Rig() {
        subscriptions += source.ticked.connect([this] { ++ticks; });
        subscriptions += source.missed.connect([this](int told) { missed.push_back(told); });
    }

    // The periods accounted for: the ticks delivered and the ones told as missed.
    int counted() const {
        int total = ticks;
        for (int told : missed)
            total += told;
        return total;
    }

    // The shot goes off when the boot-time clock reads start + atMs.
    bool tickAt(std::int64_t atMs) {
        clock.advanceMs(startedAt + atMs - clock.bootTimeMs());
        return timer.fire();
    }
    void start() {
        startedAt = clock.bootTimeMs();
        source.start();
    }
};
} // namespace

TEST_CASE("arms one shot a minute ahead") {
    Rig rig;
    CHECK(rig.source.periodMs() == Minute);
    CHECK_FALSE(rig.source.isActive());
    rig.start();
    CHECK(rig.source.isActive());
    CHECK(rig.timer.interval == Minute);
    rig.source.stop();
    CHECK_FALSE(rig.source.isActive());
}

TEST_CASE("a period of nothing is one millisecond") {
    HandFiredTimer timer;
    SteppedClock clock;
    TimerTickSource source{timer, std::chrono::milliseconds(0), clock};
    CHECK(source.periodMs() == 1);
}

// Each row: when the shots went off (ms after the start), the ticks delivered by then, and
// the wait armed after each.
TEST_CASE("ticks keep to the grid of the start") {
    struct Row {
        const char* name;
        std::vector<std::int64_t> wentOffAt;
        std::vector<int> ticksByThen;
        std::vector<std::int64_t> armedNext;
    };
    const std::vector<Row> table{
        {"on time", {Minute, 2 * Minute}, {1, 2}, {Minute, Minute}},
        {"late ones do not push the rest back",
         {Minute + 700, 2 * Minute + 2500, 3 * Minute + 59000},
         {1, 2, 3},
         {Minute - 700, Minute - 2500, 1000}},
        {"a hair early counts as due", {Minute - 2, 2 * Minute}, {1, 2}, {Minute + 2, Minute}},
        {"held up for minutes: the missed ticks are told at once",
         {3 * Minute + 500, 4 * Minute},
         {3, 4},
         {Minute - 500, Minute}},
    };
    for (const Row& row : table) {
        SUBCASE(row.name) {
            Rig rig;
            rig.start();
            for (std::size_t i = 0; i < row.wentOffAt.size(); ++i) {
                CAPTURE(i);
                REQUIRE(rig.tickAt(row.wentOffAt[i]));
                CHECK(rig.counted() == row.ticksByThen[i]);
                CHECK(rig.ticks == int(i + 1)); // one tick for each shot, catch-up or not
                CHECK(rig.source.isActive());
                CHECK(rig.timer.interval == row.armedNext[i]);
            }
        }
    }
}

// The next shot is armed before a handler runs; a handler of the missed ticks that switches
// the source off or starts it over ends the catch-up, whose tick belonged to the old start.
TEST_CASE("handlers see the next shot armed") {
    struct Row {
        const char* handlerDoes;
        int ticks;
    };
    const std::vector<Row> table{{"nothing", 1}, {"stop", 0}, {"start", 0}};
    for (const Row& row : table) {
        SUBCASE(row.handlerDoes) {
            Rig rig;
            rig.start();
            std::vector<bool> armed;
            const std::string does = row.handlerDoes;
            auto handler = rig.source.missed.connect([&](int missed) {
                CHECK(missed == 2);
                armed.push_back(rig.timer.isActive());
                if (does == "stop")
                    rig.source.stop();
                else if (does == "start")
                    rig.source.start();
            });
            REQUIRE(rig.tickAt(3 * Minute));
            CHECK(armed == std::vector<bool>{true});
            CHECK(rig.ticks == row.ticks);
        }
    }
}

// Asleep for three hours: the clock that counts runs on through it, and the first shot after
// waking tells the periods slept through at once, then ticks once.
TEST_CASE("a night asleep counts as the time it was") {
    Rig rig;
    rig.start();
    rig.clock.suspendMs(3 * 60 * Minute);
    // The shot goes off on the monotonic clock, which stood still.
    REQUIRE(rig.timer.fire());
    REQUIRE(rig.missed.size() == 1);
    CHECK(rig.missed[0] == 3 * 60 - 1);
    CHECK(rig.ticks == 1);
    CHECK(rig.timer.interval == Minute);
}

// A day of ticks, each delivered late by a busy machine, still ends on the day's last minute:
// nothing adds up.
TEST_CASE("a busy day does not drift") {
    Rig rig;
    rig.start();
    for (int minute = 1; minute <= 24 * 60; ++minute) {
        const std::int64_t late = (minute * 7919) % 3000;
        CAPTURE(minute);
        REQUIRE(rig.tickAt(minute * Minute + late));
        REQUIRE(rig.timer.interval == Minute - late);
    }
    CHECK(rig.ticks == 24 * 60);
}

// A start while running, as on a switch of the schedule, starts the minute over.
TEST_CASE("starting again starts the period over") {
    Rig rig;
    rig.start();
    REQUIRE(rig.tickAt(Minute));
    rig.clock.advanceMs(30000);
    rig.start();
    CHECK(rig.timer.interval == Minute);
    REQUIRE(rig.tickAt(Minute + 400));
    CHECK(rig.timer.interval == Minute - 400);
}

TEST_CASE("stopped stays stopped") {
    Rig rig;
    rig.start();
    rig.source.stop();
    rig.clock.advanceMs(5 * Minute);
    CHECK_FALSE(rig.timer.fire());
    CHECK_FALSE(rig.source.isActive());
    CHECK(rig.ticks == 0);
}
