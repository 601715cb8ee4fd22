#include "UpdateSchedule.h"

UpdateSchedule::UpdateSchedule(const UpdateMarks& marks, TickSource& tmrUpdate,
                               std::function<void()> cmdSync_Click)
    : hourly_{marks.mnu1Hour, marks.mnuHour}, twoHourly_{marks.mnu2Hour, marks.mnuHour2},
      tmrUpdate_(tmrUpdate), cmdSync_Click_(std::move(cmdSync_Click)) {}

void UpdateSchedule::mnu1Hour_Click() {
    choose(hourly_, twoHourly_, HourlyTicks);
}

void UpdateSchedule::mnu2Hour_Click() {
    choose(twoHourly_, hourly_, TwoHourlyTicks);
}

// The tray menu's choices are the Tools menu's.
void UpdateSchedule::mnuHour_Click() {
    mnu1Hour_Click();
}

void UpdateSchedule::mnuHour2_Click() {
    mnu2Hour_Click();
}

// The marks decide, not UpdateInterval: they are what the user saw when choosing.
void UpdateSchedule::choose(Pair chosen, Pair other, qint16 interval) {
    if (other.isMarked()) {
        other.mark(false);
        chosen.mark(true);
        startCounting(interval);
    } else if (chosen.isMarked()) {
        chosen.mark(false);
        tmrUpdate_.stop();
    } else {
        chosen.mark(true);
        startCounting(interval);
    }
}

void UpdateSchedule::startCounting(qint16 interval) {
    tmrUpdate_.start();
    UpdateTicks = 0;
    UpdateInterval = interval;
}

void UpdateSchedule::tmrUpdate_Timer() {
    ++UpdateTicks;
    if (UpdateTicks != UpdateInterval)
        return;
    cmdSync_Click_();
    // Whatever the sync's outcome: a failed one is not retried before the next full interval.
    UpdateTicks = 0;
}
