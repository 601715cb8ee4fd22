// The precise sync over the scripted services, against a simulated server whose clock runs a
// given offset from this one: it narrows the offset to milliseconds, spaces its queries, sets
// the clock once, and ends any failed query the way the one-query sync reports it.

#include "core/fakes/SyncRig.h"

#include "sync/PreciseSync.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <doctest/doctest.h>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace base = quellmoor::base;
using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;

namespace {
std::string nistReplyAt(base::UtcTime utc, char health = '0') {
    const base::DateTime time(utc);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%02d-%02d-%02d %02d:%02d:%02d", time.year() % 100,
                  time.month(), time.day(), time.hour(), time.minute(), time.second());
    return "\n61117 " + std::string(shown) + " 00 0 " + health + " 123.4 UTC(NIST) *\n";
}

base::UtcTime plusMs(base::UtcTime utc, std::int64_t ms) {
    return utc + std::chrono::milliseconds(ms);
}

std::int64_t msOf(base::UtcTime utc) {
    return utc.time_since_epoch().count();
}

struct Rig : SyncRig {
    explicit Rig(const std::vector<ServerAddress>& servers = {})
        : SyncRig(localAt(2026, 3, 5, 10, 0, 0, 123)), precise{{connection, clock, setter, timer,
                                                                random, timeZone, locale, messages,
                                                                display, log},
                                                               servers,
                                                               EarliestReplyDate} {}

    // Runs the precise sync to its end against a server `offsetMs` from this clock, answering
    // each query within a millisecond or two; `misbehave` may change what one query gets.
    SyncOutcome run(std::int64_t offsetMs, const std::function<bool(int query)>& misbehave = {}) {
        return run(Server{[offsetMs](int) { return offsetMs; }, {}}, misbehave);
    }

    // A simulated server: its clock's offset from this one when it answers each query
    // (counted from 1), and how long after its leading line end it reads its clock and sends
    // the rest (none: all at once).
    struct Server {
        std::function<std::int64_t(int query)> offsetMs;
        std::function<int(int query)> lateMs;
    };
    SyncOutcome run(const Server& server, const std::function<bool(int query)>& misbehave = {}) {
        Recorder<SyncOutcome, const std::string&> finished(precise.finished);
        precise.start();
        int query = 0;
        for (int step = 0; step < 100 && finished.events.empty(); ++step) {
            switch (precise.state()) {
            case PreciseSync::State::Connecting:
                ++query;
                connectedAtMs.push_back(clock.monotonicMs());
                if (misbehave && misbehave(query))
                    break;
                clock.advanceMs(1);
                connection.comeUp();
                answer(server, query);
                break;
            case PreciseSync::State::Waiting:
                clock.advanceMs(timer.dueMs - clock.monotonicMs());
                timer.fire();
                break;
            case PreciseSync::State::AwaitingReply:
                clock.advanceMs(timer.dueMs - clock.monotonicMs());
                timer.fire();
                break;
            case PreciseSync::State::Idle:
            case PreciseSync::State::SettingClock:
                break;
            }
        }
        return finished.events.empty() ? SyncOutcome::Aborted
                                       : std::get<0>(finished.events.front());
    }

    void answer(const Server& server, int query) {
        const int late = server.lateMs ? server.lateMs(query) : 0;
        if (late > 0) {
            connection.receive("\n");
            clock.advanceMs(late);
        }
        clock.advanceMs(1);
        const std::string reply = nistReplyAt(plusMs(clock.utcNow().utc(), server.offsetMs(query)));
        connection.receive(late > 0 ? reply.substr(1) : reply);
    }

    // The server's clock less this one, had this one not been set: what the sync should
    // have found, to compare with what it claims.
    std::int64_t errorOfTheSetClock(base::UtcTime before, std::int64_t serverOffsetMs) const {
        const std::int64_t elapsed = clock.monotonicMs() - 1'000'000;
        return clock.utcNow().msSinceEpoch() - (msOf(before) + elapsed + serverOffsetMs);
    }

    DueTimer timer{clock};
    PreciseSync precise;
    std::vector<std::int64_t> connectedAtMs;
};

using Records = Recorder<const SyncRecord&>;

const SyncRecord& onlyRecord(const Records& recorded) {
    REQUIRE(recorded.events.size() == 1);
    return std::get<0>(recorded.events.front());
}
} // namespace

// Offsets large and small, either way, at any phase of the second.
TEST_CASE("it sets the clock to within milliseconds") {
    for (const std::int64_t offsetMs : {3'372, 490, -800, 7, -4'321, 61'250}) {
        CAPTURE(offsetMs);
        Rig rig;
        Records recorded(rig.precise.recorded);
        const base::UtcTime before = rig.clock.utcNow().utc();
        CHECK(rig.run(offsetMs) == SyncOutcome::Completed);
        // The clock now reads what the server's would, within what is claimed.
        CHECK(rig.setter.calls.size() == 1);
        const std::int64_t error = rig.errorOfTheSetClock(before, offsetMs);
        CAPTURE(error);
        CHECK(std::llabs(error) <= 8);
        const SyncRecord& record = onlyRecord(recorded);
        CAPTURE(record.message);
        CHECK(std::llabs(*record.offsetMs - offsetMs) <= record.uncertaintyMs);
        // At most eight queries, never two within four seconds.
        CHECK(rig.connectedAtMs.size() >= 2);
        CHECK(rig.connectedAtMs.size() <= 8);
        for (std::size_t i = 1; i < rig.connectedAtMs.size(); ++i)
            CHECK(rig.connectedAtMs.at(i) - rig.connectedAtMs.at(i - 1) >= 4'000);
        // One entry, in the usual form, with the estimate.
        const std::vector<std::string> log = rig.logMessages();
        REQUIRE(log.size() == 1);
        static const std::regex Line(
            R"(^    Sync Complete with \d+ seconds time difference \(offset [+-]\d+\.\d{3} s )"
            R"(\+/- 0\.\d{3} s, [2-8] queries\)$)");
        CAPTURE(log.front());
        CHECK(std::regex_match(log.front(), Line));
        CHECK(rig.text(DisplayFields::Field::Status) == "Sync Complete");
        CHECK(rig.text(DisplayFields::Field::Difference) ==
              std::to_string(std::llround(std::llabs(offsetMs) / 1000.0)) + " seconds");
    }
}

// The history names the server as the one-query sync does, an IPv6 address in brackets before
// a port of its own.
TEST_CASE("the record names the server as the user would") {
    struct Case {
        const char* host;
        std::uint16_t port;
        const char* expected;
    };
    for (const Case& c :
         {Case{"time.example", 13, "time.example"}, Case{"time.example", 1313, "time.example:1313"},
          Case{"::1", 13, "::1"}, Case{"::1", 1313, "[::1]:1313"}}) {
        CAPTURE(c.host);
        CAPTURE(c.port);
        Rig rig({{c.host, c.port}});
        Records recorded(rig.precise.recorded);
        CHECK(rig.run(500) == SyncOutcome::Completed);
        CHECK(onlyRecord(recorded).server == c.expected);
    }
}

// A query that fails ends the whole sync with that query's outcome, as the one-query sync
// reports it, and sets nothing.
TEST_CASE("a failed query ends it and sets nothing") {
    enum class Failure { Timeout, Refused, Unhealthy };
    struct Case {
        const char* name;
        Failure failure;
        SyncOutcome outcome;
        std::string logLine;
    };
    const std::vector<Case> cases{
        {"the third query times out", Failure::Timeout, SyncOutcome::TimedOut,
         "    Connection Timed Out"},
        {"the third connection is refused", Failure::Refused, SyncOutcome::ConnectionFailed,
         "    Connection Failed: Connection refused"},
        {"the third reply is unhealthy", Failure::Unhealthy, SyncOutcome::InvalidReply,
         "    Invalid Reply from Server: "},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        const SyncOutcome ended = rig.run(2'345, [&](int query) {
            if (query != 3)
                return false;
            switch (c.failure) {
            case Failure::Timeout:
                rig.clock.advanceMs(rig.timer.dueMs - rig.clock.monotonicMs());
                rig.timer.fire();
                break;
            case Failure::Refused:
                rig.connection.fail("Connection refused");
                break;
            case Failure::Unhealthy:
                rig.connection.comeUp();
                rig.connection.receive(nistReplyAt(plusMs(rig.clock.utcNow().utc(), 2'345), '1'));
                break;
            }
            return true;
        });
        CHECK(ended == c.outcome);
        CHECK(rig.setter.calls.empty());
        const std::vector<std::string> log = rig.logMessages();
        REQUIRE(log.size() == 1);
        CAPTURE(log.front());
        CHECK(log.front().starts_with(c.logLine));
        CHECK(rig.precise.state() == PreciseSync::State::Idle);
    }
}

// A server that sends its leading line end at once and reads its clock only up to 300 ms
// later: each reply is dated by its time of day, and what is claimed holds.
TEST_CASE("a time sent late is dated by its arrival") {
    static const std::vector<int> Lates{0, 250, 40, 300, 120, 10, 200, 75, 290};
    for (const std::int64_t offsetMs : {1'110, -3'480, 602'450}) {
        CAPTURE(offsetMs);
        Rig rig;
        Records recorded(rig.precise.recorded);
        const base::UtcTime before = rig.clock.utcNow().utc();
        const Rig::Server server{[offsetMs](int) { return offsetMs; },
                                 [](int query) { return Lates.at(query % Lates.size()); }};
        CHECK(rig.run(server) == SyncOutcome::Completed);
        const SyncRecord& record = onlyRecord(recorded);
        CAPTURE(record.message);
        CHECK(std::llabs(*record.offsetMs - offsetMs) <= record.uncertaintyMs);
        const std::int64_t error = rig.errorOfTheSetClock(before, offsetMs);
        CAPTURE(error);
        CHECK(std::llabs(error) <= record.uncertaintyMs);
    }
}

// The server's clock steps once, before one of the queries: either nothing is set and the
// outcome says that its clock stepped, or its offset after the step lies within what is
// claimed, and the clock is set to within that.
TEST_CASE("a step of the server's clock is caught or held in the claim") {
    for (const std::int64_t offsetMs : {2'345, -612})
        for (const std::int64_t stepMs :
             {20, -20, 100, -100, 300, -300, 500, -500, 1'000, -1'000, -10'000})
            for (int atQuery = 2; atQuery <= 7; ++atQuery) {
                CAPTURE(offsetMs);
                CAPTURE(stepMs);
                CAPTURE(atQuery);
                Rig rig;
                Records recorded(rig.precise.recorded);
                const base::UtcTime before = rig.clock.utcNow().utc();
                const SyncOutcome outcome = rig.run(Rig::Server{
                    [=](int query) { return offsetMs + (query >= atQuery ? stepMs : 0); }, {}});
                const SyncRecord& record = onlyRecord(recorded);
                CAPTURE(record.message);
                if (rig.setter.calls.empty()) {
                    CHECK(outcome == SyncOutcome::InvalidReply);
                    CHECK(rig.text(DisplayFields::Field::Status) == "Server Clock Stepped");
                    CHECK(record.message.starts_with("Server Clock Stepped, Nothing Set: "));
                    continue;
                }
                CHECK(outcome == SyncOutcome::Completed);
                const std::int64_t finalOffset =
                    offsetMs + (rig.connectedAtMs.size() >= std::size_t(atQuery) ? stepMs : 0);
                CHECK(std::llabs(*record.offsetMs - finalOffset) <= record.uncertaintyMs);
                const std::int64_t error = rig.errorOfTheSetClock(before, finalOffset);
                CAPTURE(error);
                CHECK(std::llabs(error) <= record.uncertaintyMs);
            }
}

// A clock change the system refuses is said as the one-query sync says it (a box, which the
// command line writes to standard error), and the history keeps what was measured.
TEST_CASE("a refused clock change is said and the measurement kept") {
    struct Case {
        std::string reason;
        ClockSetResult::Cause cause;
        std::string boxStart;
    };
    const std::vector<Case> cases{
        {"Operation not permitted", ClockSetResult::Cause::Other,
         "The clock was not set: Operation not permitted"},
        {"Automatic time synchronization is enabled", ClockSetResult::Cause::AutomaticTimeSync,
         "The clock was not set: Automatic time synchronization is enabled\n\n"
         "This system already keeps its clock in step by itself"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.reason);
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Refused;
        rig.setter.refusal = c.reason;
        rig.setter.refusalCause = c.cause;
        Records recorded(rig.precise.recorded);
        CHECK(rig.run(2'345) == SyncOutcome::Failed);
        CHECK(rig.logMessages() == std::vector<std::string>{"    Sync Failed: " + c.reason});
        REQUIRE(rig.messages.shown.size() == 1);
        CAPTURE(rig.messages.shown.front().text);
        CHECK(rig.messages.shown.front().text.starts_with(c.boxStart));
        CHECK(rig.messages.shown.front().icon == MessageBox::Icon::Warning);
        const SyncRecord& record = onlyRecord(recorded);
        CHECK(record.outcome == SyncOutcome::Failed);
        CHECK(!record.clockSet);
        REQUIRE(record.offsetMs.has_value());
        CAPTURE(*record.offsetMs);
        CHECK(std::llabs(*record.offsetMs - 2'345) <= record.uncertaintyMs);
        CHECK(record.uncertaintyMs > 0);
        CHECK(record.uncertaintyMs < 50);
    }
}

// Started again while it runs, it is cancelled: nothing is set.
TEST_CASE("starting again cancels") {
    Rig rig;
    rig.precise.start();
    rig.connection.comeUp();
    rig.connection.receive(nistReplyAt(plusMs(rig.clock.utcNow().utc(), 3'000)));
    CHECK(rig.precise.state() == PreciseSync::State::Waiting);
    rig.precise.start();
    CHECK(rig.precise.state() == PreciseSync::State::Idle);
    CHECK(rig.connection.State() == Connection::Phase::Closed);
    CHECK(!rig.timer.isActive());
    CHECK(rig.setter.calls.empty());
    CHECK(rig.logMessages() == std::vector<std::string>{"    Connection Aborted by User"});
}
