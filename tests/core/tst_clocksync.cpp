// The one-query sync over the scripted services: the command, the connect wait, the reply, the
// setting of the clock, and what the window, the log and the history are told of each.

#include "core/fakes/SyncRig.h"

#include "sync/BuildDate.h"

#include <cstdlib>
#include <doctest/doctest.h>
#include <string>
#include <vector>

namespace base = quellmoor::base;
using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;

using Field = DisplayFields::Field;
using Lines = std::vector<std::string>;
using Times = std::vector<base::UtcTime>;

namespace {
std::string nistReply(const std::string& date, const std::string& time, char health = '0') {
    return "\n61117 " + date + ' ' + time + " 00 0 " + health + " 123.4 UTC(NIST) *\n";
}

// The server's time is an hour ahead of the local clock's UTC (local is UTC+1).
const std::string AheadReply = nistReply("26-03-05", "10:00:03");

using Rig = SyncRig;
using Records = Recorder<const SyncRecord&>;
using Finished = Recorder<SyncOutcome, const std::string&>;

std::string phaseName(Connection::Phase phase) {
    switch (phase) {
    case Connection::Phase::Closed:
        return "Closed";
    case Connection::Phase::Connecting:
        return "Connecting";
    case Connection::Phase::Connected:
        return "Connected";
    case Connection::Phase::PeerClosed:
        return "PeerClosed";
    case Connection::Phase::Failed:
        return "Failed";
    }
    return std::to_string(int(phase));
}

// "Sync Complete" of "    Sync Complete with 0 seconds time difference"; "0 seconds" of it.
std::string statusOf(const std::string& logLine) {
    return logLine.substr(4, logLine.find(" with ") - 4);
}
std::string differenceOf(const std::string& logLine) {
    const std::size_t from = logLine.find(" with ") + 6;
    return logLine.substr(from, logLine.find(" time difference") - from);
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.starts_with(start);
}
} // namespace

TEST_CASE("connected, then a reply sets the clock") {
    Rig rig;
    rig.syncConnected();
    CHECK(rig.text(Field::Status) == "Connected");
    CHECK(rig.display.syncCaption() == "Cancel");
    CHECK(rig.text(Field::LastUpdated) == "_");
    CHECK(rig.text(Field::Difference) == "--");
    CHECK(rig.text(Field::TimeZone) == "Central European Standard Time");
    CHECK(rig.sync.ConnectTime == localAt(2026, 3, 5, 10, 0, 0));
    CHECK(rig.logMessages().empty());

    rig.clock.advanceMs(400);
    rig.connection.receive(AheadReply);
    // The middle of the reply's second: the set-up took no time, nor did the reply.
    CHECK(rig.setter.calls == Times{utcAt(2026, 3, 5, 10, 0, 3, 500)});
    // Local clock now 11:00:03.5 (UTC+1); connected at 10:00:00 local.
    CHECK(rig.text(Field::Difference) == "3603 seconds");
    CHECK(rig.text(Field::Status) == "Sync Complete");
    CHECK(rig.text(Field::LastUpdated) == "Thursday March 05 11:00:03 AM");
    CHECK(rig.display.syncCaption() == "Sync");
    CHECK(rig.connection.State() == Connection::Phase::Closed);
    CHECK(rig.logMessages() == Lines{"    Sync Complete with 3603 seconds time difference"});
    CHECK(rig.messages.shown.empty());
}

TEST_CASE("one second has no singular") {
    Rig rig(localAt(2026, 3, 5, 10, 0, 2));
    rig.syncConnected();
    rig.connection.receive(nistReply("26-03-05", "09:00:03"));
    CHECK(rig.text(Field::Difference) == "1 seconds");
    CHECK(rig.logMessages() == Lines{"    Sync Complete with 1 seconds time difference"});
}

TEST_CASE("the server is drawn from the table after a reseed") {
    struct Case {
        const char* name;
        float draw;
        std::size_t entry;
    };
    for (const Case& c :
         {Case{"first", 0.0f, 1}, Case{"last", 0.99f, 10}, Case{"fourth", 0.35f, 4}}) {
        CAPTURE(c.name);
        Rig rig;
        rig.random.draws = {c.draw};
        rig.sync.cmdSync_Click();
        CHECK(rig.random.reseeds == 1);
        CHECK(rig.connection.connectedHosts == Lines{ServerTable::builtIn().at(c.entry - 1).host});
        CHECK(rig.connection.remotePort() == 13);
    }
}

TEST_CASE("a refused or silent server times out after the deadline") {
    struct Case {
        const char* name;
        int startMs;
        std::int64_t minWaitMs;
        std::int64_t maxWaitMs;
    };
    for (const Case& c :
         {Case{"fraction .2", 200, 4800, 4808}, Case{"fraction .6 rounds up", 600, 5400, 5408},
          Case{"across midnight", 86398'000, 5000, 5008},
          Case{"0.3 s before midnight", 86399'700, 5300, 5308}}) {
        CAPTURE(c.name);
        Rig rig(localAt(2026, 3, 5, 0, 0, 0, c.startMs));
        const std::int64_t start = rig.clock.monotonicMs();
        rig.sync.cmdSync_Click();
        CHECK(rig.text(Field::Status) == "Connecting...");
        CHECK(rig.sync.state() == ClockSync::State::Connecting);
        rig.passDeadline();
        const std::int64_t waited = rig.clock.monotonicMs() - start;
        CAPTURE(waited);
        CHECK(waited >= c.minWaitMs);
        CHECK(waited <= c.maxWaitMs);
        CHECK(rig.text(Field::Status) == "Connection Timeout");
        CHECK(rig.display.syncCaption() == "Sync");
        CHECK(rig.connection.closeCalls == 1);
        CHECK(rig.logMessages() == Lines{"    Connection Timed Out"});
    }
}

// A connection that fails for good ends its wait at once, in the system's words; only a
// server that does not answer is a timeout.
TEST_CASE("a failed connection ends the wait at once") {
    Rig rig;
    Finished finished(rig.sync.finished);
    rig.sync.cmdSync_Click();
    rig.clock.advanceMs(3);
    rig.connection.fail("Connection refused");
    CHECK(rig.text(Field::Status) == "Connection Failed");
    CHECK(rig.display.syncCaption() == "Sync");
    CHECK(rig.text(Field::LastUpdated) == "_");
    CHECK(rig.text(Field::Difference) == "--");
    CHECK(rig.connection.State() == Connection::Phase::Closed);
    CHECK(rig.logMessages() == Lines{"    Connection Failed: Connection refused"});
    CHECK(!rig.deadlineTimer.isActive());
    CHECK(rig.sync.state() == ClockSync::State::Idle);
    REQUIRE(finished.events.size() == 1);
    CHECK(std::get<0>(finished.events.at(0)) == SyncOutcome::ConnectionFailed);
    CHECK(rig.messages.shown.empty());
    // A late word of the failed attempt changes nothing.
    rig.connection.fail("Connection refused");
    CHECK(rig.logMessages().size() == 1);
}

// The new sync's attempt fails; the cancelled wait beneath it still runs to its deadline.
TEST_CASE("a failed connection above a cancelled wait") {
    Rig rig;
    rig.sync.cmdSync_Click();
    rig.sync.cmdSync_Click(); // cancel
    rig.sync.cmdSync_Click(); // a new sync while the old wait runs
    rig.connection.fail("Network is unreachable");
    CHECK(rig.sync.pendingConnectWaits() == 1);
    CHECK(rig.deadlineTimer.isActive());
    rig.passDeadline();
    CHECK(rig.text(Field::Status) == "Connection Timeout");
    CHECK(rig.logMessages() == Lines{"    Connection Aborted by User",
                                     "    Connection Failed: Network is unreachable",
                                     "    Connection Timed Out"});
}

// The command returns at once; one timer, set once, ends a quiet wait.
TEST_CASE("a quiet wait is one timer to the deadline") {
    Rig rig;
    rig.sync.cmdSync_Click();
    CHECK(rig.deadlineTimer.starts == 1);
    CHECK(rig.logMessages().empty());
    rig.passDeadline();
    CHECK(rig.deadlineTimer.starts == 1);
    CHECK(!rig.deadlineTimer.isActive());
    CHECK(rig.sync.state() == ClockSync::State::Idle);
}

// A timer may fire a moment early: the wait then goes on to its deadline.
TEST_CASE("a timer firing early does not cut the wait short") {
    Rig rig;
    rig.sync.cmdSync_Click();
    const std::int64_t due = rig.deadlineTimer.dueMs;
    rig.clock.advanceMs(rig.deadlineTimer.interval - 2);
    rig.deadlineTimer.fire();
    CHECK(rig.text(Field::Status) == "Connecting...");
    CHECK(rig.deadlineTimer.isActive());
    CHECK(rig.deadlineTimer.dueMs == due);
    rig.passDeadline();
    CHECK(rig.text(Field::Status) == "Connection Timeout");
}

TEST_CASE("a call while busy aborts") {
    for (const Connection::Phase state :
         {Connection::Phase::Connecting, Connection::Phase::Connected}) {
        CAPTURE(phaseName(state));
        Rig rig;
        rig.display.setText(Field::LastUpdated, "old stamp");
        rig.display.setText(Field::Difference, "3 seconds");
        rig.connection.state = state;
        rig.sync.cmdSync_Click();
        CHECK(rig.text(Field::Status) == "Connection Aborted");
        CHECK(rig.display.syncCaption() == "Sync");
        CHECK(rig.text(Field::LastUpdated) == "_");
        CHECK(rig.text(Field::Difference) == "--");
        CHECK(rig.connection.closeCalls == 1);
        CHECK(rig.connection.connectCalls == 0);
        CHECK(rig.logMessages() == Lines{"    Connection Aborted by User"});
    }
}

// The cancelled wait still runs out at the deadline it had, and logs its timeout then.
TEST_CASE("a cancel during the wait logs the abort, then the timeout") {
    Rig rig;
    rig.sync.cmdSync_Click();
    const std::int64_t deadline = rig.deadlineTimer.dueMs;
    rig.clock.advanceMs(1000);
    rig.sync.cmdSync_Click();
    CHECK(rig.text(Field::Status) == "Connection Aborted");
    CHECK(rig.display.syncCaption() == "Sync");
    CHECK(rig.logMessages() == Lines{"    Connection Aborted by User"});
    CHECK(rig.sync.pendingConnectWaits() == 1);
    rig.passDeadline();
    CHECK(rig.clock.monotonicMs() == deadline);
    CHECK(rig.connection.connectCalls == 1);
    CHECK(rig.text(Field::Status) == "Connection Timeout");
    CHECK(rig.display.syncCaption() == "Sync");
    CHECK(rig.logMessages() == Lines{"    Connection Aborted by User", "    Connection Timed Out"});
}

// A new sync started while a cancelled wait still runs: the old wait ends with the new one's,
// the same way. Connected, it ends quietly.
TEST_CASE("a new sync inside the old wait makes the old wait connected too") {
    Rig rig;
    rig.sync.cmdSync_Click();
    rig.sync.cmdSync_Click(); // cancel
    rig.clock.advanceMs(1000);
    rig.sync.cmdSync_Click(); // a new sync, while the old wait runs
    CHECK(rig.sync.pendingConnectWaits() == 2);
    rig.connection.comeUp();
    CHECK(rig.connection.connectCalls == 2);
    CHECK(rig.text(Field::Status) == "Connected");
    CHECK(rig.display.syncCaption() == "Cancel");
    CHECK(rig.logMessages() == Lines{"    Connection Aborted by User"});
    CHECK(rig.sync.pendingConnectWaits() == 0);
    CHECK(rig.deadlineTimer.interval == ClockSync::ReplyWaitMs);
}

// Timed out, the new wait takes the old one with it: one more timeout entry.
TEST_CASE("a new sync inside the old wait times out both waits") {
    Rig rig;
    rig.sync.cmdSync_Click();
    rig.sync.cmdSync_Click(); // cancel
    rig.clock.advanceMs(1000);
    rig.sync.cmdSync_Click();
    rig.passDeadline();
    CHECK(rig.text(Field::Status) == "Connection Timeout");
    CHECK(rig.display.syncCaption() == "Sync");
    CHECK(rig.logMessages() == Lines{"    Connection Aborted by User", "    Connection Timed Out",
                                     "    Connection Timed Out"});
    CHECK(rig.sync.pendingConnectWaits() == 0);
    CHECK(!rig.deadlineTimer.isActive());
}

// The reply right on the heels of the connection: the connection coming up is what ends the
// wait, so the reply finds it ended and the sync ends as a success, with no timeout.
TEST_CASE("a reply right after connecting ends the sync") {
    Rig rig;
    rig.timeZone.record = "Changed Zone";
    rig.sync.cmdSync_Click();
    rig.clock.advanceMs(300);
    rig.connection.comeUp();
    rig.connection.receive(AheadReply);
    CHECK(rig.text(Field::Difference) == "3603 seconds");
    CHECK(rig.text(Field::Status) == "Sync Complete");
    CHECK(rig.text(Field::TimeZone) == "Changed Zone");
    CHECK(rig.display.syncCaption() == "Sync");
    CHECK(!rig.deadlineTimer.isActive());
    CHECK(rig.logMessages() == Lines{"    Sync Complete with 3603 seconds time difference"});
}

// The zone's name from the system is shown byte for byte in UTF-8, whatever its script.
TEST_CASE("the time zone name keeps characters beyond ASCII") {
    Rig rig;
    rig.timeZone.record = "Mitteleurop\xC3\xA4isch \xE2\x80\x93 \xE6\x99\x82 \xF0\x9F\x95\x90";
    rig.syncConnected();
    rig.connection.receive(AheadReply);
    CHECK(rig.display.text(Field::TimeZone) ==
          "Mitteleurop\xC3\xA4isch \xE2\x80\x93 \xE6\x99\x82 \xF0\x9F\x95\x90");
}

// Each sync measures from its own connection, not from the ConnectTime of the one before.
TEST_CASE("a second sync measures from its own connection") {
    Rig rig;
    rig.syncConnected();
    rig.connection.receive(nistReply("26-03-05", "09:00:00"));
    CHECK(rig.text(Field::Difference) == "0 seconds");

    rig.clock.advanceMs(3600'000); // an hour later, 11:00:00 local
    rig.syncConnected();
    rig.connection.receive(nistReply("26-03-05", "10:00:02"));
    REQUIRE(rig.logMessages().size() == 2);
    CHECK(rig.logMessages().at(1) == "    Sync Complete with 2 seconds time difference");
}

// The first sync sets the clock back 55 s, so its ConnectTime lies after the moment the second
// connection comes up on the wall clock, though it is the older one.
TEST_CASE("a second sync after the clock was set back") {
    Rig rig;
    rig.syncConnected();
    rig.connection.receive(nistReply("26-03-05", "08:59:05"));
    CHECK(rig.clock.localNow() == localAt(2026, 3, 5, 9, 59, 5, 500));

    rig.clock.advanceMs(10'000); // 09:59:15.5 local
    rig.syncConnected();
    rig.connection.receive(nistReply("26-03-05", "08:59:17"));
    REQUIRE(rig.logMessages().size() == 2);
    CHECK(rig.logMessages().at(1) == "    Sync Complete with 2 seconds time difference");
}

// Where the clock is set: the middle of the named second, plus the one-way trip (half the
// connection's set-up) and the time since the reply's time of day came in full: the server may
// send its first bytes before it reads its clock.
TEST_CASE("the clock is set to the middle of the second plus the trip and the age") {
    struct Case {
        const char* name;
        int lookupMs;
        int setUpMs;
        std::size_t cutAt;
        int restAfterMs;
        base::UtcTime target;
    };
    const std::vector<Case> cases{
        {"instant", 0, 0, 10, 0, utcAt(2026, 3, 5, 10, 0, 3, 500)},
        {"80 ms set-up", 0, 80, 10, 0, utcAt(2026, 3, 5, 10, 0, 3, 540)},
        {"80 ms set-up, the time 30 ms after the first bytes", 0, 80, 10, 30,
         utcAt(2026, 3, 5, 10, 0, 3, 540)},
        {"80 ms set-up, the line end 30 ms after the time", 0, 80, 24, 30,
         utcAt(2026, 3, 5, 10, 0, 3, 570)},
        {"80 ms set-up, the time's last digit 30 ms later", 0, 80, 23, 30,
         utcAt(2026, 3, 5, 10, 0, 3, 540)},
        {"slow link", 0, 1200, 10, 0, utcAt(2026, 3, 5, 10, 0, 4, 100)},
        // The name's lookup is no part of the trip.
        {"after a 300 ms lookup", 300, 80, 10, 0, utcAt(2026, 3, 5, 10, 0, 3, 540)},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        rig.sync.cmdSync_Click();
        if (c.lookupMs > 0) {
            rig.clock.advanceMs(c.lookupMs);
            rig.connection.lookUp();
        }
        rig.clock.advanceMs(c.setUpMs);
        rig.connection.comeUp();
        rig.connection.receive(AheadReply.substr(0, c.cutAt));
        rig.clock.advanceMs(c.restAfterMs);
        rig.connection.receive(AheadReply.substr(c.cutAt));
        CHECK(rig.setter.calls == Times{c.target});
    }
}

// A server that sends its first bytes at once and reads its clock only later: what the history
// is told (offset within its uncertainty) holds the server's true offset, and the clock is set
// to within half a second and the one-way trip of the server's.
TEST_CASE("the record holds the truth when the time comes late") {
    struct Case {
        const char* name;
        std::size_t firstBytes; // sent at once; the rest after the delay
        int delayMs;
        std::int64_t serverAheadMs;
    };
    const std::vector<Case> cases{
        {"all at once", 60, 0, 300},
        {"the line end at once, the time 700 ms later", 1, 700, 300},
        {"the date at once, the time 900 ms later", 15, 900, -450},
        {"the time at once, the line end 700 ms later", 24, 700, 300},
        {"the line end at once, the time 450 ms later, an hour ahead", 1, 450, 3'600'320},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        constexpr std::int64_t SetUpMs = 80;
        Rig rig; // local UTC 09:00:00.200
        const base::UtcTime trueStart = rig.clock.utcNow().utc();
        const std::int64_t monotonicStart = rig.clock.monotonicMs();
        Records records(rig.sync.recorded);
        rig.sync.cmdSync_Click();
        rig.clock.advanceMs(SetUpMs);
        rig.connection.comeUp();
        // The server reads its clock as it sends the time of day.
        const bool timeFirst = c.firstBytes >= 24;
        const base::DateTime read(
            rig.clock.utcNow().utc() +
            std::chrono::milliseconds(c.serverAheadMs + (timeFirst ? 0 : c.delayMs)));
        char date[16], time[16];
        std::snprintf(date, sizeof date, "%02d-%02d-%02d", read.year() % 100, read.month(),
                      read.day());
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", read.hour(), read.minute(),
                      read.second());
        const std::string reply = nistReply(date, time);
        rig.connection.receive(reply.substr(0, c.firstBytes));
        rig.clock.advanceMs(c.delayMs);
        rig.connection.receive(reply.substr(std::min(c.firstBytes, reply.size())));
        REQUIRE(records.events.size() == 1);
        const SyncRecord& record = std::get<0>(records.events.front());
        REQUIRE(record.offsetMs.has_value());
        CAPTURE(*record.offsetMs);
        CAPTURE(record.uncertaintyMs);
        CHECK(std::llabs(*record.offsetMs - c.serverAheadMs) <= record.uncertaintyMs);
        if (!rig.setter.calls.empty()) {
            const std::int64_t serverNowMs = trueStart.time_since_epoch().count() +
                                             rig.clock.monotonicMs() - monotonicStart +
                                             c.serverAheadMs;
            const std::int64_t error =
                rig.setter.calls.back().time_since_epoch().count() - serverNowMs;
            CAPTURE(error);
            CHECK(std::llabs(error) <= 500 + SetUpMs / 2);
        }
    }
}

// The local clock starts at 09:00:00.200 UTC. It agrees with the reply when, at the moment the
// server read its clock (half the set-up before the reply came), it read the reply's second;
// then it is not touched and the sync shows 0 seconds.
TEST_CASE("a clock that agrees is left alone") {
    struct Case {
        const char* name;
        const char* replyTime;
        int setUpMs;
        bool dryRun;
        std::size_t setCalls;
        std::string logLine;
    };
    const std::vector<Case> cases{
        {"same second", "09:00:00", 0, false, 0,
         "    Sync Complete with 0 seconds time difference"},
        {"same second, its last moment", "09:00:00", 1598, false, 0,
         "    Sync Complete with 0 seconds time difference"},
        {"one second ahead", "09:00:01", 0, false, 1,
         "    Sync Complete with 1 seconds time difference"},
        {"one second behind", "08:59:59", 0, false, 1,
         "    Sync Complete with 1 seconds time difference"},
        {"the trip makes them agree", "09:00:01", 1800, false, 0,
         "    Sync Complete with 0 seconds time difference"},
        {"the trip makes them differ", "09:00:00", 1800, false, 1,
         "    Sync Complete with 1 seconds time difference"},
        {"dry run, same second", "09:00:00", 0, true, 0,
         "    Query Complete with 0 seconds time difference"},
        {"dry run, one second ahead", "09:00:01", 0, true, 1,
         "    Query Complete with 1 seconds time difference"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        if (c.dryRun)
            rig.setter.behaviour = ClockSetResult::NotSet;
        rig.sync.cmdSync_Click();
        rig.clock.advanceMs(c.setUpMs);
        rig.connection.comeUp();
        const base::UtcTime before = rig.clock.utcNow().utc();
        rig.connection.receive(nistReply("26-03-05", c.replyTime));
        CHECK(rig.setter.calls.size() == c.setCalls);
        if (c.setCalls == 0 || c.dryRun)
            CHECK(rig.clock.utcNow().utc() == before);
        CHECK(rig.logMessages() == Lines{c.logLine});
        CHECK(rig.text(Field::Status) == statusOf(c.logLine));
        CHECK(rig.text(Field::Difference) == differenceOf(c.logLine));
        CHECK(rig.text(Field::LastUpdated) != "_");
        CHECK(rig.messages.shown.empty());
    }
}

// A reply is judged once its line has ended, wherever it was cut: a health digit that comes in
// a later piece is read. The peer's close or the reply wait judge what has come.
TEST_CASE("a reply is judged once its line has ended") {
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::size_t> cuts;
        std::string status;
    };
    const std::string unhealthy = nistReply("26-03-05", "10:00:03", '2');
    std::vector<std::size_t> everyCharacter;
    for (std::size_t at = 1; at < unhealthy.size(); ++at)
        everyCharacter.push_back(at);
    const std::vector<Case> cases{
        {"good, cut at 10 and 24", AheadReply, {10, 24}, "Sync Complete"},
        {"unhealthy, cut at 24", unhealthy, {24}, "Invalid Reply"},
        {"unhealthy, one character at a time", unhealthy, everyCharacter, "Invalid Reply"},
        {"good, the leading line end alone first", AheadReply, {1}, "Sync Complete"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        rig.syncConnected();
        std::size_t from = 0;
        for (const std::size_t cut : c.cuts) {
            rig.connection.receive(c.reply.substr(from, cut - from));
            from = cut;
            CHECK(rig.text(Field::Status) == "Connected");
            CHECK(rig.setter.calls.empty());
        }
        rig.connection.receive(c.reply.substr(from));
        CHECK(rig.text(Field::Status) == c.status);
        CHECK(rig.setter.calls.size() == (c.status == "Sync Complete" ? 1u : 0u));
        // Anything after the handled reply is not read again.
        rig.connection.receive(c.reply);
        CHECK(rig.logMessages().size() == 1);
    }
}

// The move is what is shown, not the time the reply's pieces or the time service took.
TEST_CASE("the difference is the move alone") {
    struct Case {
        const char* name;
        int pieceGapMs;
        int answerAfterMs;
    };
    for (const Case& c :
         {Case{"the time service answers 10 s later", 0, 10'000},
          Case{"the reply in two pieces 3 s apart", 3'000, 0}, Case{"both", 3'000, 10'000}}) {
        CAPTURE(c.name);
        Rig rig; // local UTC 09:00:00.2; the server is 100 s ahead
        rig.setter.answersLater = true;
        rig.syncConnected();
        const std::string reply = nistReply("26-03-05", "09:01:40");
        // The time of day comes first; its line ends in the second piece.
        rig.connection.receive(reply.substr(0, 24));
        rig.clock.advanceMs(c.pieceGapMs);
        rig.connection.receive(reply.substr(24));
        REQUIRE(rig.setter.isAsked());
        rig.clock.advanceMs(c.answerAfterMs);
        rig.setter.answer();
        CHECK(rig.text(Field::Difference) == "100 seconds");
        CHECK(rig.logMessages() == Lines{"    Sync Complete with 100 seconds time difference"});
    }
}

// While the system is asked to set the clock (a password prompt may be up), the sync waits for
// the answer with the connection closed; the command starts and cancels nothing meanwhile, and
// the answer ends the sync once.
TEST_CASE("the command does nothing while the clock is being set") {
    Rig rig;
    rig.setter.answersLater = true;
    rig.syncConnected();
    rig.connection.receive(AheadReply);
    CHECK(rig.sync.state() == ClockSync::State::SettingClock);
    CHECK(rig.text(Field::Status) == "Setting the clock...");
    CHECK(rig.display.syncCaption() == "Cancel");
    CHECK(rig.connection.State() == Connection::Phase::Closed);
    CHECK(!rig.deadlineTimer.isActive());
    rig.clock.advanceMs(30'000);
    rig.sync.cmdSync_Click();
    CHECK(rig.connection.connectCalls == 1);
    CHECK(rig.text(Field::Status) == "Setting the clock...");
    CHECK(rig.logMessages().empty());
    rig.setter.answer();
    CHECK(rig.text(Field::Status) == "Sync Complete");
    CHECK(rig.display.syncCaption() == "Sync");
    CHECK(rig.sync.state() == ClockSync::State::Idle);
    CHECK(rig.logMessages() == Lines{"    Sync Complete with 3603 seconds time difference"});
}

// The program ends while the system is asked: the answer still reaches the log, and no box
// opens for it.
TEST_CASE("abandoned while the clock is being set, it logs the answer") {
    Rig rig;
    rig.setter.answersLater = true;
    rig.setter.behaviour = ClockSetResult::Refused;
    Finished finished(rig.sync.finished);
    rig.syncConnected();
    rig.connection.receive(AheadReply);
    rig.sync.abandon();
    CHECK(rig.sync.state() == ClockSync::State::SettingClock);
    rig.setter.answer();
    CHECK(finished.events.size() == 1);
    CHECK(rig.logMessages() == Lines{"    Sync Failed: Operation not permitted"});
    CHECK(rig.messages.shown.empty());
    CHECK(rig.sync.state() == ClockSync::State::Idle);
}

// The sync is gone before the system answers (the window closed at once): the answer finds
// nothing to write to. A sync that still took it would write through services that are gone,
// which the sanitizer build reports as a use after scope.
TEST_CASE("an answer that comes after the sync has gone is not delivered to it") {
    SteppedClock clock(localAt(2026, 3, 5, 10, 0, 0, 200));
    SteppingClockSetter setter(clock);
    setter.answersLater = true;
    {
        Rig rig;
        // The rig's own setter stands aside: this one outlives the sync.
        ClockSync sync({rig.connection, rig.clock, setter, rig.deadlineTimer, rig.random,
                        rig.timeZone, rig.locale, rig.messages, rig.display, rig.log});
        sync.setEarliestReplyDate(SyncRig::EarliestReplyDate);
        sync.cmdSync_Click();
        rig.connection.comeUp();
        rig.connection.receive(AheadReply);
        REQUIRE(setter.isAsked());
    }
    setter.answer();
    CHECK(setter.calls.size() == 1);
}

TEST_CASE("a silent server times out after the reply wait") {
    Rig rig;
    rig.syncConnected();
    CHECK(rig.deadlineTimer.isActive());
    CHECK(rig.deadlineTimer.interval == 5000);
    rig.deadlineTimer.fire();
    CHECK(rig.text(Field::Status) == "Connection Timeout");
    CHECK(rig.text(Field::LastUpdated) == "_");
    CHECK(rig.display.syncCaption() == "Sync");
    CHECK(rig.connection.State() == Connection::Phase::Closed);
    CHECK(rig.logMessages() == Lines{"    Connection Timed Out"});
}

TEST_CASE("unusable replies") {
    struct Case {
        const char* name;
        std::string received;
        bool peerCloses;
        std::string logLine;
    };
    const std::vector<Case> cases{
        {"closed with nothing", "", true, "    Invalid Reply from Server: "},
        {"short, then closed", "\n61117 26-03", true,
         "    Invalid Reply from Server: \\x0a61117 26-03"},
        {"short, server keeps quiet", "\n61117 26-03", false,
         "    Invalid Reply from Server: \\x0a61117 26-03"},
        {"impossible date", nistReply("26-02-30", "10:00:00"), false,
         "    Invalid Reply from Server: \\x0a61117 26-02-30 10:00:00 00 0 0 123.4 UTC(NIS"},
        {"server says it is unhealthy", nistReply("26-03-05", "10:00:03", '1'), false,
         "    Invalid Reply from Server: \\x0a61117 26-03-05 10:00:03 00 0 1 123.4 UTC(NIS"},
        // 00 falls in 2100, the century after the earliest day, and 2100 has no 29 February.
        {"dated before the build", nistReply("00-02-29", "10:00:03"), false,
         "    Invalid Reply from Server: \\x0a61117 00-02-29 10:00:03 00 0 0 123.4 UTC(NIS"},
        {"long junk is cut", std::string(200, 'z'), false,
         "    Invalid Reply from Server: " + std::string(48, 'z')},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        rig.syncConnected();
        const base::UtcTime before = rig.clock.utcNow().utc();
        rig.connection.pending = c.received;
        if (c.peerCloses) {
            rig.connection.peerCloses();
        } else {
            rig.connection.dataArrival(std::int64_t(c.received.size()));
            if (rig.sync.state() == ClockSync::State::AwaitingReply)
                rig.deadlineTimer.fire(); // no line end: the reply wait judges it
        }
        CHECK(rig.setter.calls.empty());
        CHECK(rig.clock.utcNow().utc() == before);
        CHECK(rig.text(Field::Status) == "Invalid Reply");
        CHECK(rig.text(Field::Difference) == "--");
        CHECK(rig.text(Field::LastUpdated) == "_");
        CHECK(rig.display.syncCaption() == "Sync");
        CHECK(rig.connection.State() == Connection::Phase::Closed);
        CHECK(rig.logMessages() == Lines{c.logLine});
    }
}

// A reply's bytes are its own: those beyond Latin-1's printable range are shown escaped, never
// changed on the way.
TEST_CASE("an invalid reply's bytes are logged as they came") {
    Rig rig;
    rig.syncConnected();
    rig.connection.receive("\xC3\xA4\xFF\r\n");
    CHECK(rig.logMessages() == Lines{"    Invalid Reply from Server: \\xc3\\xa4\\xff\\x0d\\x0a"});
}

TEST_CASE("the earliest reply date is the build date") {
    Rig rig;
    const ClockSync fresh({rig.connection, rig.clock, rig.setter, rig.deadlineTimer, rig.random,
                           rig.timeZone, rig.locale, rig.messages, rig.display, rig.log});
    CHECK(BuildInfo::buildDate().ok());
    CHECK(fresh.earliestReplyDate() == BuildInfo::buildDate());
}

// The reply's day number tells a date before the build from one a century after it.
TEST_CASE("a reply from before the build is not used") {
    struct Case {
        const char* name;
        const char* date;
        const char* dayNumber;
        bool used;
    };
    for (const Case& c : {Case{"the build day", "26-03-05", "61104", true},
                          Case{"the day before", "26-03-04", "61103", false},
                          Case{"a day after", "26-03-06", "61105", true}}) {
        CAPTURE(c.name);
        Rig rig;
        using namespace std::chrono;
        rig.sync.setEarliestReplyDate(year(2026) / March / day(5));
        rig.syncConnected();
        std::string reply = nistReply(c.date, "09:00:07");
        reply.replace(reply.find("61117"), 5, c.dayNumber);
        rig.connection.receive(reply);
        CHECK(rig.setter.calls.size() == (c.used ? 1u : 0u));
        CHECK(rig.text(Field::Status) == (c.used ? "Sync Complete" : "Invalid Reply"));
    }
}

// The box says the clock was not set, and why in the system's words; where the system keeps
// the clock in step itself, also how to let this program set it.
TEST_CASE("a refused clock change is a failure") {
    struct Case {
        const char* name;
        std::string reason;
        ClockSetResult::Cause cause;
        std::string boxStart;
        std::string boxAdvice;
    };
    const std::vector<Case> cases{
        {"no right", "Operation not permitted", ClockSetResult::Cause::Other,
         "The clock was not set: Operation not permitted", ""},
        {"automatic time on", "Automatic time synchronization is enabled",
         ClockSetResult::Cause::AutomaticTimeSync,
         "The clock was not set: Automatic time synchronization is enabled\n\n"
         "This system already keeps its clock in step by itself",
         "switch off automatic time in the desktop's Date & Time settings, or run:\n\n"
         "    timedatectl set-ntp false"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Refused;
        rig.setter.refusal = c.reason;
        rig.setter.refusalCause = c.cause;
        Lines stateWhenShown;
        rig.messages.onShow = [&] {
            stateWhenShown.push_back(rig.display.syncCaption());
            stateWhenShown.push_back(phaseName(rig.connection.State()));
        };
        rig.syncConnected();
        rig.connection.receive(AheadReply);
        CHECK(rig.text(Field::Status) == "Sync Failed");
        CHECK(rig.text(Field::Difference) == "--");
        CHECK(rig.text(Field::LastUpdated) == "_");
        CHECK(rig.logMessages() == Lines{"    Sync Failed: " + c.reason});
        REQUIRE(rig.messages.shown.size() == 1);
        const AnsweringMessageBox::Shown& box = rig.messages.shown.at(0);
        CAPTURE(box.text);
        CHECK(box.text.starts_with(c.boxStart));
        CHECK(box.text.ends_with(c.boxAdvice));
        if (c.boxAdvice.empty())
            CHECK(box.text == c.boxStart);
        CHECK(box.title == "");
        CHECK(box.icon == MessageBox::Icon::Warning);
        CHECK(stateWhenShown == Lines{"Sync", "Closed"});
    }
}

// Where the system keeps the clock in step itself, the user who pressed Sync is offered to
// switch that off; only a yes does it, and then a fresh sync sets the clock.
TEST_CASE("automatic time is switched off only at the user's word") {
    struct Case {
        const char* name;
        bool yes;
        bool switchable;
        int offRequests;
        std::string statusAfter;
    };
    for (const Case& c :
         {Case{"yes", true, true, 1, "Sync Complete"}, Case{"no", false, true, 0, "Sync Failed"},
          Case{"yes, but the system says no", true, false, 1, "Sync Failed"}}) {
        CAPTURE(c.name);
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Refused;
        rig.setter.refusal = "Automatic time synchronization is enabled";
        rig.setter.refusalCause = ClockSetResult::Cause::AutomaticTimeSync;
        rig.setter.automaticTimeSwitchable = c.switchable;
        rig.messages.answer = c.yes;
        rig.syncConnected();
        rig.connection.receive(AheadReply);
        REQUIRE(rig.messages.asked.size() == 1);
        const AnsweringMessageBox::Asked& asked = rig.messages.asked.front();
        CAPTURE(asked.text);
        CHECK(startsWith(asked.text,
                         "The clock was not set: Automatic time synchronization is enabled\n"));
        CHECK(asked.text.find("differs from this one by 3603 seconds.") != std::string::npos);
        CHECK(asked.accept == "Switch Automatic Time Off and Set the Clock");
        CHECK(asked.reject == "Leave It As It Is");
        CHECK(rig.setter.automaticTimeOffRequests == c.offRequests);
        if (c.yes && c.switchable) {
            CHECK(rig.connection.connectCalls == 2);
            rig.connection.comeUp();
            rig.connection.receive(AheadReply);
        } else {
            CHECK(rig.connection.connectCalls == 1);
        }
        CHECK(rig.text(Field::Status) == c.statusAfter);
        CHECK(rig.messages.shown.size() == (c.yes && !c.switchable ? 1u : 0u));
        if (c.yes && !c.switchable && !rig.messages.shown.empty())
            CHECK(rig.messages.shown.front().text ==
                  "Automatic time was not switched off: Access denied");
        REQUIRE(!rig.logMessages().empty());
        CHECK(rig.logMessages().front() ==
              "    Sync Failed: Automatic time synchronization is enabled");
    }
}

// The schedule's sync is never offered anything: it opens no box at all.
TEST_CASE("the schedule's sync never switches automatic time off") {
    Rig rig;
    rig.setter.behaviour = ClockSetResult::Refused;
    rig.setter.refusalCause = ClockSetResult::Cause::AutomaticTimeSync;
    rig.messages.answer = true;
    rig.sync.automaticSync();
    rig.connection.comeUp();
    rig.connection.receive(AheadReply);
    CHECK(rig.messages.asked.empty());
    CHECK(rig.messages.shown.empty());
    CHECK(rig.setter.automaticTimeOffRequests == 0);
}

TEST_CASE("a dry run queries only") {
    Rig rig;
    rig.setter.behaviour = ClockSetResult::NotSet;
    rig.syncConnected();
    rig.clock.advanceMs(800); // local UTC 09:00:01.0, server 10:00:03
    rig.connection.receive(AheadReply);
    CHECK(rig.text(Field::Status) == "Query Complete");
    CHECK(rig.text(Field::Difference) == "3602 seconds");
    CHECK(rig.clock.localNow().hour() == 10);
    CHECK(rig.logMessages() == Lines{"    Query Complete with 3602 seconds time difference"});
}

TEST_CASE("the difference across midnight is the true gap") {
    Rig rig(localAt(2026, 3, 5, 23, 59, 57));
    rig.syncConnected();
    // Local is UTC+1: 00:00:01 local on the 6th is 23:00:01 UTC on the 5th.
    rig.connection.receive(nistReply("26-03-05", "23:00:01"));
    CHECK(rig.text(Field::Difference) == "4 seconds");
}

TEST_CASE("logging off writes nothing") {
    Rig rig;
    rig.log.LogEnabled = false;
    rig.sync.cmdSync_Click();
    rig.sync.cmdSync_Click();
    rig.passDeadline();
    CHECK(rig.text(Field::Status) == "Connection Timeout");
    CHECK(!rig.logFiles.files.contains(SyncRig::LogPath));
}

TEST_CASE("a log failure during the command shows its description") {
    Rig rig;
    rig.logFiles.folders.insert(SyncRig::LogPath);
    rig.sync.cmdSync_Click();
    rig.passDeadline();
    CHECK(rig.text(Field::Status) == "Connection Timeout");
    CHECK(rig.display.syncCaption() == "Sync");
    REQUIRE(rig.messages.shown.size() == 1);
    CHECK(rig.messages.shown.at(0).text == std::string("Cannot write to the log file ") +
                                               SyncRig::LogPath +
                                               ": it is a folder, not a regular file");
    CHECK(rig.messages.shown.at(0).title == "");
    CHECK(rig.messages.shown.at(0).icon == MessageBox::Icon::None);
}

TEST_CASE("a log failure on the success entry is shown after the handler") {
    Rig rig;
    rig.syncConnected();
    rig.logFiles.folders.insert(SyncRig::LogPath);
    std::string captionWhenShown;
    rig.messages.onShow = [&] { captionWhenShown = rig.display.syncCaption(); };
    rig.connection.receive(AheadReply);
    CHECK(rig.text(Field::Status) == "Sync Complete");
    REQUIRE(rig.messages.shown.size() == 1);
    CAPTURE(rig.messages.shown.at(0).text);
    CHECK(startsWith(rig.messages.shown.at(0).text, "Cannot write to the log file "));
    CHECK(captionWhenShown == "Sync");
}

// The schedule's sync tells what it meets in the status and the log alone; the same failure in
// a sync the user started opens its box.
TEST_CASE("the schedule's sync opens no box") {
    enum class Failure { Refused, Log, Connect };
    struct Case {
        const char* name;
        Failure failure;
        std::string status;
    };
    const std::vector<Case> cases{{"clock refused", Failure::Refused, "Sync Failed"},
                                  {"log unwritable", Failure::Log, "Connection Timeout"},
                                  {"connection cannot start", Failure::Connect, "Connecting..."}};
    for (const bool automatic : {true, false})
        for (const Case& c : cases) {
            CAPTURE(c.name);
            CAPTURE(automatic);
            Rig rig;
            if (c.failure == Failure::Refused)
                rig.setter.behaviour = ClockSetResult::Refused;
            if (c.failure == Failure::Log)
                rig.logFiles.folders.insert(SyncRig::LogPath);
            if (c.failure == Failure::Connect)
                rig.connection.connectError = "Invalid argument";
            Recorder<const std::string&> told(rig.sync.errorShown);
            automatic ? rig.sync.automaticSync() : rig.sync.cmdSync_Click();
            if (c.failure == Failure::Refused) {
                rig.connection.comeUp();
                rig.connection.receive(AheadReply);
            } else if (c.failure == Failure::Log) {
                rig.passDeadline();
            }
            CHECK(rig.text(Field::Status) == c.status);
            CHECK(told.events.size() == 1);
            CHECK(rig.messages.shown.size() == (automatic ? 0u : 1u));
            if (c.failure == Failure::Refused)
                CHECK(rig.logMessages() == Lines{"    Sync Failed: Operation not permitted"});
        }
}

TEST_CASE("a connect error leaves the texts and shows it") {
    Rig rig;
    rig.connection.connectError = "Invalid argument";
    rig.sync.cmdSync_Click();
    CHECK(rig.text(Field::Status) == "Connecting...");
    CHECK(rig.display.syncCaption() == "Cancel");
    REQUIRE(rig.messages.shown.size() == 1);
    CHECK(rig.messages.shown.at(0).text == "Could not connect to the time server " +
                                               ServerTable::builtIn().at(0).host +
                                               ": Invalid argument");
    CHECK(rig.logMessages().empty());
}

// The name is what the system's record holds up to its NUL, at most 32 UTF-16 units of it, cut
// between characters.
TEST_CASE("the time zone name rule") {
    struct Case {
        const char* name;
        std::string record;
        std::string zoneName;
    };
    const std::string clock = "\xF0\x9F\x95\x90"; // two units
    const std::vector<Case> cases{
        {"plain", "Pacific Standard Time", "Pacific Standard Time"},
        {"stops at NUL", std::string("GMT Standard Time\0junk", 22), "GMT Standard Time"},
        {"at most 32 units", std::string(40, 'x'), std::string(32, 'x')},
        {"failed query", "", ""},
        {"units, not bytes", std::string(30, 'x') + "\xC3\xA4yz",
         std::string(30, 'x') + "\xC3\xA4y"},
        {"a character of two units fits whole", std::string(30, 'x') + clock + "y",
         std::string(30, 'x') + clock},
        {"a character of two units is not cut in half", std::string(31, 'x') + clock,
         std::string(31, 'x')},
        {"a byte that is no UTF-8 reads as the replacement character", "Zone\xFF",
         "Zone\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        rig.timeZone.record = c.record;
        rig.syncConnected();
        CHECK(rig.sync.TimeZoneName == c.zoneName);
        CHECK(rig.text(Field::TimeZone) == c.zoneName);
    }
}

TEST_CASE("abandon ends the wait without writing") {
    Rig rig;
    rig.sync.cmdSync_Click();
    rig.sync.abandon();
    CHECK(!rig.deadlineTimer.isActive());
    rig.passDeadline();
    rig.sync.cmdSync_Click();
    CHECK(rig.text(Field::Status) == "Connecting...");
    CHECK(rig.logMessages().empty());
    CHECK(rig.connection.State() == Connection::Phase::Closed);
    CHECK(rig.connection.connectCalls == 1);
}

// Every outcome is recorded with what the sync found: the offset (server less this clock, the
// middle of the reply's second, half the 80 ms set-up after the server read it), its
// uncertainty, the set-up time and whether the clock was set.
TEST_CASE("the record tells what the sync found") {
    struct Case {
        const char* name;
        std::string reply; // empty: the server stays silent
        SyncOutcome outcome;
        std::int64_t offsetMs; // -1: none
        bool clockSet;
    };
    const std::vector<Case> cases{
        {"clock set", AheadReply, SyncOutcome::Completed, 3'603'260, true},
        {"clock agrees", nistReply("26-03-05", "09:00:00"), SyncOutcome::Completed, 260, false},
        {"clock behind the server by a second", nistReply("26-03-05", "08:59:59"),
         SyncOutcome::Completed, -740, true},
        {"invalid reply", nistReply("26-02-30", "10:00:00"), SyncOutcome::InvalidReply, -1, false},
        {"timed out", "", SyncOutcome::TimedOut, -1, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Rig rig;
        Records records(rig.sync.recorded);
        rig.sync.cmdSync_Click();
        rig.clock.advanceMs(80);
        rig.connection.comeUp();
        if (c.reply.empty())
            rig.passDeadline();
        else
            rig.connection.receive(c.reply);
        REQUIRE(records.events.size() == 1);
        const SyncRecord& record = std::get<0>(records.events.front());
        CHECK(record.outcome == c.outcome);
        CHECK(record.server == ServerTable::builtIn().at(0).host);
        CHECK(record.offsetMs.value_or(-1) == c.offsetMs);
        CHECK(record.uncertaintyMs == (c.offsetMs == -1 ? 0 : 540));
        CHECK(record.roundTripMs.value_or(-1) == 80);
        CHECK(record.clockSet == c.clockSet);
        REQUIRE(!rig.logMessages().empty());
        CHECK(record.message == rig.logMessages().front().substr(4));
        CHECK(record.utc == rig.clock.utcNow().utc());
        CHECK(!record.logFailed);
    }
}

// The record says when the log could not take the entry, which the log tells of itself, for an
// outcome of the reply and one of the connection alike.
TEST_CASE("the record tells that the log failed") {
    for (const bool replies : {true, false}) {
        CAPTURE(replies);
        Rig rig;
        rig.logFiles.failedOpen = LogFileSystem::Opened{
            LogFileSystem::NoHandle, LogFileSystem::Kind::Regular, "Permission denied"};
        Records records(rig.sync.recorded);
        rig.syncConnected();
        if (replies)
            rig.connection.receive(AheadReply);
        else
            rig.passDeadline();
        REQUIRE(records.events.size() == 1);
        CHECK(std::get<0>(records.events.front()).logFailed);
    }
}

TEST_CASE("finished reports the outcome") {
    Rig rig;
    Finished finished(rig.sync.finished);
    rig.syncConnected();
    CHECK(finished.events.empty());
    rig.connection.receive(AheadReply);
    REQUIRE(finished.events.size() == 1);
    CHECK(std::get<0>(finished.events.at(0)) == SyncOutcome::Completed);
    CHECK(std::get<1>(finished.events.at(0)) == "Sync Complete with 3603 seconds time difference");
}
