#include "core/fakes/FakeCheckMark.h"
#include "core/fakes/HandTickedSource.h"

#include "base/Signal.h"
#include "schedule/UpdateSchedule.h"

#include <doctest/doctest.h>
#include <optional>
#include <string>
#include <vector>

using namespace quellmoor::schedule;
using namespace quellmoor::fakes;
using quellmoor::base::Signal;
using quellmoor::base::Subscriptions;

namespace {
enum class State { Off, Hourly, TwoHourly };
enum class Choice { mnu1Hour, mnu2Hour, mnuHour, mnuHour2 };

const char* nameOf(State state) {
    switch (state) {
    case State::Off:
        return "off";
    case State::Hourly:
        return "hourly";
    case State::TwoHourly:
        return "two-hourly";
    }
    return "?";
}

const char* nameOf(Choice choice) {
    switch (choice) {
    case Choice::mnu1Hour:
        return "Tools 1 Hour";
    case Choice::mnu2Hour:
        return "Tools 2 Hours";
    case Choice::mnuHour:
        return "tray 1 Hour";
    case Choice::mnuHour2:
        return "tray 2 Hours";
    }
    return "?";
}

bool isHourly(Choice choice) {
    return choice == Choice::mnu1Hour || choice == Choice::mnuHour;
}
} // namespace

namespace doctest {
template <> struct StringMaker<std::vector<int>> {
    static String convert(const std::vector<int>& values) {
        std::string text = "{";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i ? ", " : "") + std::to_string(values[i]);
        return (text + "}").c_str();
    }
};
template <> struct StringMaker<State> {
    static String convert(State state) { return nameOf(state); }
};
} // namespace doctest

namespace {
// The Sync command as the schedule sees it: a call that returns at once, and an ending told
// later, for every sync, whoever started it. The test says how each sync ends.
class FakeSyncCommand {
public:
    enum class Ending { TimedOut, CouldNotConnect, Aborted, Completed };

    void operator()() {
        ++calls;
        if (cannotStart)
            return;
        underWay_ = true;
        if (endsAtOnce)
            end(*endsAtOnce);
    }
    // A sync the user started, which the schedule does not see begin.
    void startByHand() { underWay_ = true; }
    void end(Ending ending) {
        underWay_ = false;
        ended(ending);
    }
    bool underWay() const { return underWay_; }

    Signal<Ending> ended;
    int calls = 0;
    // The sync ends before the call returns, as one that cancels the sync under way does.
    std::optional<Ending> endsAtOnce;
    // The connection cannot even be begun: the call tells the user and no ending ever comes.
    bool cannotStart = false;

private:
    bool underWay_ = false;
};

using Ending = FakeSyncCommand::Ending;

// The schedule over four marks and a hand-ticked source, calling a faked Sync command whose
// endings reach the schedule as the program passes them on.
struct Rig {
    Rig() {
        subscriptions += tmrUpdate.ticked.connect([this] { schedule.tmrUpdate_Timer(); });
        subscriptions += sync.ended.connect([this](Ending ending) {
            schedule.automaticSyncEnded(ending == Ending::CouldNotConnect);
        });
    }

    void choose(Choice choice) {
        switch (choice) {
        case Choice::mnu1Hour:
            return schedule.mnu1Hour_Click();
        case Choice::mnu2Hour:
            return schedule.mnu2Hour_Click();
        case Choice::mnuHour:
            return schedule.mnuHour_Click();
        case Choice::mnuHour2:
            return schedule.mnuHour2_Click();
        }
    }
    void enter(State state) {
        if (state == State::Hourly)
            schedule.mnu1Hour_Click();
        else if (state == State::TwoHourly)
            schedule.mnu2Hour_Click();
    }

    // Delivers n ticks, a minute apart, and returns the tick numbers, counted from 1, at which
    // a sync ran. The network is silent: a sync times out within the minute after it began.
    std::vector<int> tick(int n) {
        std::vector<int> syncedAt;
        for (int i = 1; i <= n; ++i) {
            if (sync.underWay())
                sync.end(Ending::TimedOut);
            const int before = sync.calls;
            REQUIRE_MESSAGE(tmrUpdate.tick(), "the minute timer is off at tick ", i);
            if (sync.calls != before)
                syncedAt.push_back(i);
        }
        return syncedAt;
    }

    // What the four marks show, checked to agree between the two menus.
    State shown() const {
        const bool hourly = mnu1Hour.isChecked();
        const bool twoHourly = mnu2Hour.isChecked();
        if (hourly != mnuHour.isChecked() || twoHourly != mnuHour2.isChecked() ||
            (hourly && twoHourly))
            return State(-1);
        return hourly ? State::Hourly : twoHourly ? State::TwoHourly : State::Off;
    }

    FakeCheckMark mnu1Hour, mnu2Hour, mnuHour, mnuHour2;
    HandTickedSource tmrUpdate;
    FakeSyncCommand sync;
    UpdateSchedule schedule{{mnu1Hour, mnu2Hour, mnuHour, mnuHour2}, tmrUpdate, [this] { sync(); }};
    Subscriptions subscriptions;
};
} // namespace

TEST_CASE("the schedule is off at start") {
    Rig rig;
    CHECK(rig.shown() == State::Off);
    CHECK_FALSE(rig.tmrUpdate.isActive());
    CHECK(rig.schedule.UpdateTicks == 0);
    CHECK(rig.schedule.UpdateInterval == 0);
}

TEST_CASE("a choice moves the schedule as the table says, from every state by every item") {
    const struct {
        State from, onHour, onTwoHours;
    } table[] = {
        {State::Off, State::Hourly, State::TwoHourly},
        {State::Hourly, State::Off, State::TwoHourly},
        {State::TwoHourly, State::Hourly, State::Off},
    };
    for (const auto& row : table) {
        for (Choice choice :
             {Choice::mnu1Hour, Choice::mnu2Hour, Choice::mnuHour, Choice::mnuHour2}) {
            const State to = isHourly(choice) ? row.onHour : row.onTwoHours;
            const std::string name = std::string(nameOf(row.from)) + ", " + nameOf(choice);
            SUBCASE(name.c_str()) {
                Rig rig;
                rig.enter(row.from);
                const int ticksBefore = row.from == State::Off ? 0 : 37;
                rig.tick(ticksBefore);
                const std::int16_t intervalBefore = rig.schedule.UpdateInterval;
                const int startsBefore = rig.tmrUpdate.starts;

                rig.choose(choice);

                CHECK(rig.shown() == to);
                CHECK(rig.tmrUpdate.isActive() == (to != State::Off));
                if (to == State::Off) {
                    // Switching off keeps the count and the interval.
                    CHECK(rig.schedule.UpdateTicks == ticksBefore);
                    CHECK(rig.schedule.UpdateInterval == intervalBefore);
                } else {
                    CHECK(rig.schedule.UpdateTicks == 0);
                    CHECK(rig.schedule.UpdateInterval == (to == State::Hourly
                                                              ? UpdateSchedule::HourlyTicks
                                                              : UpdateSchedule::TwoHourlyTicks));
                    // Started afresh, also when it was running: a switch starts the minute over.
                    CHECK(rig.tmrUpdate.starts == startsBefore + 1);
                }
                CHECK(rig.sync.calls == 0);
            }
        }
    }
}

TEST_CASE("syncs run every interval") {
    const struct {
        const char* name;
        Choice choice;
        std::vector<int> syncedAt;
    } table[] = {
        {"1 Hour", Choice::mnu1Hour, {60, 120, 180, 240}},
        {"2 Hours", Choice::mnuHour2, {120, 240}},
    };
    for (const auto& row : table) {
        SUBCASE(row.name) {
            Rig rig;
            rig.choose(row.choice);
            CHECK(rig.tick(250) == row.syncedAt);
            // One call of the plain Sync command for each.
            CHECK(rig.sync.calls == int(row.syncedAt.size()));
        }
    }
}

// Each switch, or a switch off and on again, starts the count from zero.
TEST_CASE("a switch restarts the count") {
    const struct {
        const char* name;
        std::vector<Choice> before;
        int ticksBefore;
        std::vector<Choice> switchTo;
        int firstSyncAfter;
    } table[] = {
        {"2 Hours at tick 59 of hourly", {Choice::mnu1Hour}, 59, {Choice::mnu2Hour}, 120},
        {"1 Hour at tick 100 of two-hourly", {Choice::mnu2Hour}, 100, {Choice::mnuHour}, 60},
        {"off and on again at tick 30",
         {Choice::mnu1Hour},
         30,
         {Choice::mnuHour, Choice::mnu1Hour},
         60},
    };
    for (const auto& row : table) {
        SUBCASE(row.name) {
            Rig rig;
            for (Choice choice : row.before)
                rig.choose(choice);
            CHECK(rig.tick(row.ticksBefore).empty());
            for (Choice choice : row.switchTo)
                rig.choose(choice);
            const std::vector<int> syncedAt = rig.tick(row.firstSyncAfter);
            REQUIRE_FALSE(syncedAt.empty());
            CHECK(syncedAt.front() == row.firstSyncAfter);
        }
    }
}

// A sync by hand ends as every sync does, and the schedule hears of it, but it is not the
// schedule's: the count goes on.
TEST_CASE("a sync by hand leaves the count alone") {
    Rig rig;
    rig.schedule.mnu1Hour_Click();
    rig.tick(30);
    rig.sync.startByHand();
    rig.sync.end(Ending::Completed);
    CHECK(rig.schedule.UpdateTicks == 30);
    CHECK(rig.tick(30) == std::vector<int>{30});
}

// The tick falls due inside the wait of a sync started by hand: the schedule's call cancels
// that sync, which ends at once, and the interrupted wait times out later. That later ending
// is not the schedule's sync's.
TEST_CASE("an automatic sync during the wait of a sync by hand") {
    Rig rig;
    rig.schedule.mnu1Hour_Click();
    rig.tick(59);
    rig.sync.startByHand();
    rig.sync.endsAtOnce = Ending::Aborted;
    REQUIRE(rig.tmrUpdate.tick());
    const int ticksAfterNestedSync = rig.schedule.UpdateTicks;
    rig.sync.endsAtOnce.reset();
    rig.sync.end(Ending::TimedOut);
    CHECK(rig.sync.calls == 1);
    CHECK(ticksAfterNestedSync == 0);
    CHECK(rig.tick(60) == std::vector<int>{60});
}

TEST_CASE("switching off during an automatic sync") {
    const struct {
        const char* name;
        Choice off;
    } table[] = {{"Tools", Choice::mnu1Hour}, {"tray", Choice::mnuHour}};
    for (const auto& row : table) {
        SUBCASE(row.name) {
            Rig rig;
            rig.schedule.mnu1Hour_Click();
            rig.tick(59);
            CHECK(rig.tick(1) == std::vector<int>{1});
            // The automatic sync has started and waits for its connection; the count starts
            // afresh from its start.
            CHECK(rig.sync.underWay());
            CHECK(rig.schedule.UpdateTicks == 0);
            rig.choose(row.off);
            CHECK((!rig.tmrUpdate.isActive() && rig.shown() == State::Off));
            rig.sync.end(Ending::TimedOut);
            CHECK(rig.schedule.UpdateTicks == 0);
            CHECK(rig.schedule.UpdateInterval == UpdateSchedule::HourlyTicks);
            CHECK_FALSE(rig.tmrUpdate.isActive());
            CHECK(rig.shown() == State::Off);
        }
    }
}

// After a night asleep (or a freeze), the ticks missed count as the minutes they were, but
// the catch-up runs one sync at most, and the count goes on from it.
TEST_CASE("a catch-up runs one sync at most") {
    const struct {
        const char* name;
        int ticksBefore;
        int missed;
        bool syncs;
        int countAfter;
    } table[] = {
        {"asleep for hours", 30, 600, true, 0},
        {"asleep past the interval by a minute", 30, 30, true, 0},
        {"asleep short of the interval", 30, 10, false, 41},
        {"asleep up to the tick before", 30, 28, false, 59},
    };
    for (const auto& row : table) {
        SUBCASE(row.name) {
            Rig rig;
            rig.schedule.mnu1Hour_Click();
            rig.tick(row.ticksBefore);
            rig.schedule.ticksMissed(row.missed);
            CHECK(rig.tick(1) == (row.syncs ? std::vector<int>{1} : std::vector<int>{}));
            CHECK(rig.schedule.UpdateTicks == row.countAfter);
            CHECK(rig.tick(60).size() == 1);
        }
    }
}

// The sync of a catch-up that finds no network (just woken, say) is tried again at the next
// ticks, three times at most; one that was not a catch-up waits for its interval.
TEST_CASE("a catch-up's sync is tried again while the network is away") {
    const struct {
        const char* name;
        bool catchUp;
        std::vector<int> syncedAt;
    } table[] = {
        {"after a catch-up", true, {1, 2, 3, 4, 64}},
        {"on time", false, {1, 61}},
    };
    for (const auto& row : table) {
        SUBCASE(row.name) {
            Rig rig;
            rig.schedule.mnu1Hour_Click();
            rig.tick(59);
            if (row.catchUp) {
                rig.schedule.UpdateTicks = 0;
                rig.schedule.ticksMissed(200);
            }
            std::vector<int> synced;
            for (int tick = 1; tick <= 70; ++tick) {
                if (!rig.tick(1).empty()) {
                    synced.push_back(tick);
                    rig.sync.end(Ending::CouldNotConnect);
                }
            }
            CHECK(synced == row.syncedAt);
            CHECK(rig.sync.calls == int(row.syncedAt.size()));
        }
    }
}

// A catch-up's sync that connects is not tried again, whatever it then finds.
TEST_CASE("a catch-up's sync that connects is not tried again") {
    Rig rig;
    rig.schedule.mnu1Hour_Click();
    rig.schedule.ticksMissed(100);
    CHECK(rig.tick(1) == std::vector<int>{1});
    CHECK(rig.tick(10) == std::vector<int>{}); // it timed out in the minute after
    CHECK(rig.sync.calls == 1);
}

// A sync the schedule started opens no box, whatever it meets, so the count runs on from it,
// also when the connection cannot even be begun and no ending comes.
TEST_CASE("automatic syncs that cannot start keep the schedule running") {
    Rig rig;
    rig.sync.cannotStart = true;
    rig.schedule.mnu1Hour_Click();
    CHECK(rig.tick(180) == std::vector<int>{60, 120, 180});
    CHECK(rig.sync.calls == 3);
    CHECK(rig.schedule.UpdateTicks == 0);
    CHECK(rig.shown() == State::Hourly);
}

// A sync may end before the call that started it returns (a network already known to be down):
// it is still the schedule's sync, and a catch-up's is tried again all the same.
TEST_CASE("a catch-up's sync that fails before its call returns is tried again") {
    Rig rig;
    rig.sync.endsAtOnce = Ending::CouldNotConnect;
    rig.schedule.mnu1Hour_Click();
    rig.schedule.ticksMissed(200);
    CHECK(rig.tick(5) == std::vector<int>{1, 2, 3, 4});
}

// A switch starts the schedule over: a catch-up's retry that was due is dropped with the
// count.
TEST_CASE("a switch drops a catch-up's retries") {
    Rig rig;
    rig.schedule.mnu1Hour_Click();
    rig.schedule.ticksMissed(200);
    REQUIRE(rig.tick(1) == std::vector<int>{1});
    rig.sync.end(Ending::CouldNotConnect);
    rig.schedule.mnu2Hour_Click();
    const std::vector<int> syncedAt = rig.tick(UpdateSchedule::TwoHourlyTicks);
    CHECK(syncedAt == std::vector<int>{UpdateSchedule::TwoHourlyTicks});
}
