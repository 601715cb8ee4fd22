#pragma once

#include "ui/CheckMark.h"
#include "ui/TickSource.h"

#include <cstdint>
#include <functional>

namespace quellmoor::schedule {

// The marks of the two Auto-Update choices, in the main window's Tools menu and in the tray
// menu. Both menus always show the same choice.
struct UpdateMarks {
    ui::CheckMark& mnu1Hour;
    ui::CheckMark& mnu2Hour;
    ui::CheckMark& mnuHour;
    ui::CheckMark& mnuHour2;
};

// Auto-Update: runs the Sync command every hour or every two hours, counted in the ticks of a
// one-minute timer from the moment the schedule was started or switched. Off at every start;
// nothing of it is kept between runs.
class UpdateSchedule {
public:
    static constexpr std::int16_t HourlyTicks = 60;
    static constexpr std::int16_t TwoHourlyTicks = 120;

    // cmdSync_Click is the Sync command, called with no argument like the Sync button, in its
    // form that opens no box; it returns at once, and the sync goes on by itself.
    UpdateSchedule(const UpdateMarks& marks, ui::TickSource& tmrUpdate,
                   std::function<void()> cmdSync_Click);

    void mnu1Hour_Click();
    void mnu2Hour_Click();
    void mnuHour_Click();
    void mnuHour2_Click();
    void tmrUpdate_Timer();
    // Ticks that fell due while the machine slept or the program was held up, told just
    // before the tick that ends the catch-up.
    void ticksMissed(int ticks);
    // The outcome of the sync this schedule started last: whether no connection could be made
    // at all (the network unreachable, say), as opposed to any other outcome.
    void automaticSyncEnded(bool couldNotConnect);

    // How many ticks, one a minute, retry a catch-up's sync that could not connect.
    static constexpr int RetriesAfterCatchUp = 3;

    // Ticks since the schedule was last started or switched, or since the last automatic sync.
    int UpdateTicks = 0;
    // The tick count at which the automatic sync runs; 0 until the first choice, and kept when
    // the schedule is switched off.
    std::int16_t UpdateInterval = 0;

private:
    struct Pair {
        ui::CheckMark& tools;
        ui::CheckMark& tray;
        bool isMarked() const { return tools.isChecked() || tray.isChecked(); }
        void mark(bool checked) {
            tools.setChecked(checked);
            tray.setChecked(checked);
        }
    };

    void choose(Pair chosen, Pair other, std::int16_t interval);
    void startCounting(std::int16_t interval);

    Pair hourly_;
    Pair twoHourly_;
    ui::TickSource& tmrUpdate_;
    void runSync();

    std::function<void()> cmdSync_Click_;
    bool catchingUp_ = false;
    bool awaitingOutcome_ = false;
    bool retryDue_ = false;
    int retriesLeft_ = 0;
};

} // namespace quellmoor::schedule
