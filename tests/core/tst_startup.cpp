/*
 * Runs the start-up against fakes for the clock, locale, instance lock, messages and display, with
 * a real log and a real sync behind it. Each case builds a fresh Rig, sets what the fakes will
 * answer, calls Form_Load or the timer's handler directly, and then reads what reached the fakes.
 * Form_Load works in a fixed order, with the caption and logging before the instance check and the
 * display fields and log path after it, so the cases that stop at the lock can tell which steps
 * ran.
 */
#include "core/fakes/EnglishLocale.h"
#include "core/fakes/FakeCheckMark.h"
#include "core/fakes/HandFiredTimer.h"
#include "core/fakes/QuietSyncServices.h"
#include "core/fakes/RecordingMessageBox.h"
#include "core/fakes/ScriptedInstanceLock.h"
#include "core/fakes/SteppedClock.h"

#include "log/SyncLog.h"
#include "sync/ClockSync.h"
#include "ui/DisplayFields.h"
#include "view/Startup.h"

#include <chrono>
#include <doctest/doctest.h>
#include <string>
#include <vector>

using namespace quellmoor::platform;
using namespace quellmoor::ui;
using namespace quellmoor::view;
using namespace quellmoor::fakes;
using namespace std::chrono_literals;

using Field = DisplayFields::Field;

namespace {
// The log's path and the zone's name as UTF-8, whichever text type their owners hold them in.
template <typename Text> std::string utf8(const Text& text) {
    // Only the branch that fits the type is compiled, so a plain string needs no toStdString().
    if constexpr (requires { text.toStdString(); })
        return text.toStdString();
    else
        return std::string(text);
}

// 14:05:09 local time at UTC+1, as the window's first start sees it.
quellmoor::base::DateTime firstStartMoment() {
    using namespace std::chrono;
    return *quellmoor::base::DateTime::fromCivil(year(2026) / 3 / 5, 14h + 5min + 9s, 3600s);
}

// The start-up over a real log and a real sync, whose services do nothing.
struct Rig {
    // Off at first, so that finding it on later proves that Form_Load switched it on.
    Rig() { log.LogEnabled = false; }

    // Members are built in the order written and destroyed in reverse. Whatever log, sync and
    // startup are handed must therefore stand above them, with startup last.
    SteppedClock clock{firstStartMoment()};
    EnglishLocale locale;
    IdleConnection connection;
    UntouchedClockSetter setter;
    HandFiredTimer deadlineTimer;
    FixedRandom random;
    FixedTimeZone timeZone;
    RecordingMessageBox messages;
    MemoryDisplayFields display;
    NoLogFiles logFiles;
    Utf8AsItIs encoding;
    quellmoor::log::SyncLog log{clock, locale, logFiles, encoding};
    quellmoor::sync::ClockSync sync{{connection, clock, setter, deadlineTimer, random, timeZone,
                                     locale, messages, display, log}};
    FakeCheckMark logMark;
    ScriptedInstanceLock lock;
    std::string caption;
    // The caption callback holds this Rig's address, so a Rig must stay where it was built. The
    // folder has a space and a closing slash, and the log's file name is put straight after it.
    Startup startup{{locale, clock, lock, messages, display, logMark, log, sync,
                     [this](const std::string& text) { caption = text; },
                     [] { return std::string("/opt/My Tools/"); }}};
};
} // namespace

TEST_CASE("the first start sets everything") {
    Rig rig;
    CHECK(rig.startup.Form_Load() == Startup::Result::ShowWindow);
    CHECK(rig.caption == "Quellmoor v3.7");
    CHECK(rig.log.LogEnabled);
    CHECK(rig.logMark.isChecked());
    CHECK(rig.display.text(Field::LastUpdated) == "_");
    CHECK(rig.display.text(Field::Difference) == "--");
    CHECK(rig.display.text(Field::TimeZone) == "Central European Standard Time");
    // The zone's name must reach the sync as well as the display.
    CHECK(utf8(rig.sync.TimeZoneName) == "Central European Standard Time");
    CHECK(rig.display.text(Field::Time) == "2:05:09 PM");
    CHECK(rig.display.text(Field::Status) == "");
    CHECK(utf8(rig.log.LogPath) == "/opt/My Tools/log.dat");
    CHECK(rig.messages.shown.empty());
    // The lock is asked once per start.
    CHECK(rig.lock.calls == 1);
}

TEST_CASE("the caption follows the decimal separator") {
    struct Row {
        const char* name;
        std::string monetary, numeric;
        bool queryFails;
        std::string caption;
    };
    // The monetary separator comes first, the numeric one stands in when it is empty, and a point
    // when both are. A failed query is different from an empty answer: it leaves no separator at
    // all, hence "v37". The row beyond ASCII has a separator of two bytes in UTF-8, which must
    // arrive whole.
    const std::vector<Row> table{
        {"point", ".", ".", false, "Quellmoor v3.7"},
        {"comma", ",", ".", false, "Quellmoor v3,7"},
        {"beyond ASCII", "\u066B", ".", false, "Quellmoor v3\u066B7"},
        {"no monetary one, as in C", "", ".", false, "Quellmoor v3.7"},
        {"no monetary one, numeric comma", "", ",", false, "Quellmoor v3,7"},
        {"neither", "", "", false, "Quellmoor v3.7"},
        {"failed query", ".", ".", true, "Quellmoor v37"},
    };
    for (const Row& row : table) {
        // doctest runs the test case again for each subcase, so the row names must differ for
        // every row to get its turn.
        SUBCASE(row.name) {
            Rig rig;
            // Set before Form_Load, which reads the separators while it builds the caption.
            rig.locale.monetarySeparator = row.monetary;
            rig.locale.numericSeparator = row.numeric;
            rig.locale.failQueries = row.queryFails;
            rig.startup.Form_Load();
            CHECK(rig.caption == row.caption);
        }
    }
}

TEST_CASE("a second start says so and ends") {
    Rig rig;
    // A comma here shows that the message is built with the locale's separator too, not from a
    // fixed text.
    rig.locale.monetarySeparator = std::string(",");
    // The first value says that another instance is running, the second carries an error text if
    // taking the lock failed.
    rig.lock.answer = {true, std::nullopt};
    CHECK(rig.startup.Form_Load() == Startup::Result::EndProgram);
    REQUIRE(rig.messages.shown.size() == 1);
    CHECK(rig.messages.shown[0].text == "Quellmoor v3,7 is already running.");
    CHECK(rig.messages.shown[0].title == "");
    CHECK(rig.messages.shown[0].icon == MessageBox::Icon::None);
    CHECK(rig.messages.shown[0].systemModal);
    // Nothing after the check ran.
    CHECK(rig.display.text(Field::LastUpdated) == "");
    // The path is still empty, so a second start never points its log at the first one's file.
    CHECK(utf8(rig.log.LogPath) == "");
}

TEST_CASE("a lock error is shown and stops the rest") {
    Rig rig;
    rig.lock.answer = {false, "/run/user/1/quellmoor.lock: Permission denied"};
    // Unlike a second start, a failed lock does not end the program: the window is still shown,
    // without the steps that follow the lock.
    CHECK(rig.startup.Form_Load() == Startup::Result::ShowWindow);
    REQUIRE(rig.messages.shown.size() == 1);
    CHECK(rig.messages.shown[0].text == "/run/user/1/quellmoor.lock: Permission denied");
    CHECK_FALSE(rig.messages.shown[0].systemModal);
    CHECK(rig.caption == "Quellmoor v3.7");
    CHECK(rig.display.text(Field::LastUpdated) == "");
    CHECK(utf8(rig.log.LogPath) == "");
    // Logging is on, and the menu says so, although the steps after the lock never ran.
    CHECK(rig.log.LogEnabled);
    CHECK(rig.logMark.isChecked());
}

TEST_CASE("the clock's tick shows the long time") {
    Rig rig;
    // Called without Form_Load before it: the handler needs only the clock, the locale and the
    // display.
    rig.startup.tmrTime_Timer();
    CHECK(rig.display.text(Field::Time) == "2:05:09 PM");
    // One second on the fake clock moves the shown time from 09 to 10, so each tick reads the
    // clock afresh.
    rig.clock.advanceMs(1000);
    rig.startup.tmrTime_Timer();
    CHECK(rig.display.text(Field::Time) == "2:05:10 PM");
}
