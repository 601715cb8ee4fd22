// The sync the auto-update schedule starts, as the schedule meets it: the call returns at
// once, and the ending it tells (or does not tell) is what the schedule goes on from. The
// schedule's own tests fake the sync along these lines.

#include "core/fakes/SyncRig.h"

#include <doctest/doctest.h>
#include <string>
#include <vector>

using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::fakes;

namespace {
struct Rig : SyncRig {
    Rig() : SyncRig(localAt(2026, 3, 5, 10, 0, 0)) {}
    std::vector<SyncOutcome> outcomes() const {
        std::vector<SyncOutcome> told;
        for (const auto& event : finished.events)
            told.push_back(std::get<0>(event));
        return told;
    }
    Recorder<SyncOutcome, const std::string&> finished{sync.finished};
};

using Lines = std::vector<std::string>;
using Outcomes = std::vector<SyncOutcome>;
const std::string Aborted = "    Connection Aborted by User";
const std::string TimedOut = "    Connection Timed Out";
} // namespace

// A silent network: the sync waits for its connection, then times out within the minute.
TEST_CASE("a silent network times out") {
    Rig rig;
    const std::int64_t start = rig.clock.monotonicMs();
    rig.sync.automaticSync();
    CHECK(rig.sync.state() == ClockSync::State::Connecting);
    CHECK(rig.outcomes().empty());
    rig.passDeadline();
    CHECK(rig.clock.monotonicMs() - start < 60'000);
    CHECK(rig.outcomes() == Outcomes{SyncOutcome::TimedOut});
    CHECK(rig.logMessages() == Lines{TimedOut});
    CHECK(rig.messages.shown.empty());
}

// No network: the ending says the connection could not be made, the one ending after which a
// catch-up's sync is tried again.
TEST_CASE("an unreachable network ends as a failed connection") {
    Rig rig;
    rig.sync.automaticSync();
    rig.connection.fail("Network is unreachable");
    CHECK(rig.outcomes() == Outcomes{SyncOutcome::ConnectionFailed});
    CHECK(rig.logMessages() == Lines{"    Connection Failed: Network is unreachable"});
    CHECK(rig.messages.shown.empty());
}

// A connection that cannot even be begun ends nothing: no ending is told, no box opens, and the
// next call tries again.
TEST_CASE("a connection that cannot begin tells no ending") {
    Rig rig;
    rig.connection.connectError = "Network unreachable";
    rig.sync.automaticSync();
    rig.sync.automaticSync();
    CHECK(rig.connection.connectCalls == 2);
    CHECK(rig.outcomes().empty());
    CHECK(rig.messages.shown.empty());
    CHECK(rig.logMessages().empty());
}

// Called while a sync by hand waits for its connection, the schedule's sync cancels it and ends
// before the call returns; the interrupted wait times out later with an ending of its own.
TEST_CASE("during a wait by hand it cancels and ends at once") {
    Rig rig;
    rig.sync.cmdSync_Click();
    rig.sync.automaticSync();
    CHECK(rig.outcomes() == Outcomes{SyncOutcome::Aborted});
    CHECK(rig.logMessages() == Lines{Aborted});
    rig.passDeadline();
    CHECK(rig.outcomes() == Outcomes{SyncOutcome::Aborted, SyncOutcome::TimedOut});
    CHECK(rig.logMessages() == Lines{Aborted, TimedOut});
    CHECK(rig.connection.connectCalls == 1);
    CHECK(rig.messages.shown.empty());
}
