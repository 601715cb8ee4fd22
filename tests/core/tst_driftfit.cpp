#include "HistoryRecords.h"
#include "log/DriftFit.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <doctest/doctest.h>
#include <vector>

using namespace quellmoor::log;
using namespace std::chrono;
namespace base = quellmoor::base;

namespace {
using namespace quellmoor::testing;

Records joined(Records first, const Records& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::int64_t msFromStartTo(sys_days day) {
    return duration_cast<milliseconds>(day - StartDay).count();
}

struct Case {
    const char* name;
    Records records;
    bool told;
    double secondsPerDay; // the clock's gain
    int syncs;
    int steps;
};

std::vector<Case> cases() {
    std::vector<Case> table;
    table.push_back({"none", {}, false, 0.0, 0, 0});
    table.push_back({"only failures", {timedOut(0), timedOut(HourMs)}, false, 0.0, 0, 0});
    table.push_back({"one sync", hourlySets(1, 0), false, 0.0, 0, 0});
    // Queries never set the clock: no span begins.
    table.push_back({"queries only",
                     {reading(0, -100, false), reading(HourMs, -200, false)},
                     false,
                     0.0,
                     0,
                     0});

    // 50 ms an hour is 1.2 s a day, 13.9 ppm.
    table.push_back({"two points", hourlySets(2, 50), true, 1.2, 2, 0});
    table.push_back({"steady drift", hourlySets(25, 50), true, 1.2, 25, 0});
    table.push_back({"steady loss", hourlySets(25, -50), true, -1.2, 25, 0});

    // Someone moved the clock an hour on between the 10th and 11th sync.
    Records step = hourlySets(25, 50);
    step[10].offsetMs = -3'600'000 - 50;
    // The syncs on either side of the step still end and begin the spans beside it.
    table.push_back({"a step", step, true, 1.2, 25, 1});

    // Readings scattered by up to 400 ms either way (within their uncertainty) average out.
    Records noisy = hourlySets(49, 50);
    for (std::size_t i = 1; i < noisy.size(); ++i) {
        const auto n = std::int64_t(i);
        *noisy[i].offsetMs += (n % 2 ? 1 : -1) * ((n + 1) / 2 % 5) * 100;
    }
    table.push_back({"noise", noisy, true, 1.2, 49, 0});

    // Failures between sets, and syncs that found the clock agreeing (not set), do not
    // break a span: it runs from a set to the last reading before the next set.
    const Records mixed{reading(0, 0, true),
                        timedOut(HourMs),
                        reading(2 * HourMs, -100, false),
                        reading(4 * HourMs, -200, true),
                        timedOut(5 * HourMs),
                        reading(6 * HourMs, -100, false)};
    table.push_back({"failures and agreements between sets", mixed, true, 1.2, 3, 0});

    // A span that runs backwards (a clock set back by other means) tells nothing.
    table.push_back(
        {"span backwards", {reading(HourMs, 0, true), reading(0, -50, true)}, false, 0.0, 0, 0});

    // A dry run with this clock 51 years ahead: the reading finds it that far ahead, which
    // no quartz clock runs off. It is a step, whether or not spans around it tell.
    const std::int64_t yearsAheadMs = msFromStartTo(sys_days(2077y / March / 1));
    const SyncRecord decadesAhead = reading(yearsAheadMs, -yearsAheadMs, false);
    table.push_back({"a reading decades off after good ones",
                     joined(hourlySets(25, 50), {decadesAhead}), true, 1.2, 25, 1});
    table.push_back(
        {"a reading decades off alone", {reading(0, 0, true), decadesAhead}, false, 0.0, 0, 1});
    // Three minutes that found 10.9 s: 5232 s a day, a step.
    table.push_back({"three minutes, seconds off",
                     {reading(0, 0, true), reading(180'000, 10'900, false)},
                     false,
                     0.0,
                     0,
                     1});
    // Three minutes within the readings' uncertainty tell nothing either way.
    table.push_back({"three minutes, within uncertainty",
                     {reading(0, 0, true), reading(180'000, -100, false)},
                     false,
                     0.0,
                     2,
                     0});
    // A line dated thousands of years off whose offset says the server agreed: its span,
    // by far the longest, would decide everything.
    const std::int64_t toYear9999 = msFromStartTo(sys_days(9999y / January / 1));
    table.push_back({"a line dated 9999 at the end",
                     joined(hourlySets(25, 50), {reading(toYear9999, 0, true)}), true, 1.2, 25, 1});
    const std::int64_t fromYear1 = msFromStartTo(sys_days(1y / January / 1));
    table.push_back({"a line dated 0001 at the start",
                     joined({reading(fromYear1, 0, true)}, hourlySets(25, 50)), true, 1.2, 25, 1});
    const Records all = hourlySets(25, 50);
    table.push_back({"a line dated 9999 in the middle",
                     joined(joined(hourlySets(12, 50), {reading(toYear9999, -50, true)}),
                            Records(all.begin() + 12, all.end())),
                     true, 1.2, 25, 1});
    return table;
}
} // namespace

// The drift over a table of histories. The clock gains what the offsets say (found behind
// the server when it runs fast).
TEST_CASE("the drift is fitted over the spans between sets, steps left out") {
    for (const Case& c : cases()) {
        CAPTURE(c.name);
        // Read a month after the first sync.
        const DriftFit drift = DriftFit::fit(c.records, ReadingBounds::until(Start + days(30)));
        CHECK(drift.gain.has_value() == c.told);
        CHECK((drift.verdict == DriftFit::Verdict::Told) == c.told);
        CHECK(drift.syncs == c.syncs);
        CHECK(drift.steps == c.steps);
        if (!c.told)
            continue;
        CHECK(std::fabs(drift.secondsPerDay() - c.secondsPerDay) < 0.02);
        CHECK(std::fabs(drift.ppm() - c.secondsPerDay / 0.0864) < 0.3);
        CHECK(drift.uncertaintySecondsPerDay() > 0);
    }
}

TEST_CASE("the table holds every history") {
    CHECK(cases().size() == 18);
}
