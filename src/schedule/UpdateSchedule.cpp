#include "UpdateSchedule.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quellmoor::schedule {

UpdateSchedule::UpdateSchedule(const UpdateMarks& marks, ui::TickSource& tmrUpdate,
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
void UpdateSchedule::choose(Pair chosen, Pair other, std::int16_t interval) {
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

void UpdateSchedule::startCounting(std::int16_t interval) {
    tmrUpdate_.start();
    UpdateTicks = 0;
    UpdateInterval = interval;
    retryDue_ = false;
    retriesLeft_ = 0;
    catchingUp_ = false;
}

void UpdateSchedule::tmrUpdate_Timer() {
    if (retryDue_) {
        retryDue_ = false;
        runSync();
        return;
    }
    ++UpdateTicks;
    const bool afterCatchUp = std::exchange(catchingUp_, false);
    if (UpdateTicks != UpdateInterval)
        return;
    retriesLeft_ = afterCatchUp ? RetriesAfterCatchUp : 0;
    runSync();
}

// Missed ticks count as the minutes they were, but a catch-up runs one sync at most: the count
// stops one short of the interval, and the tick that follows makes the sync.
void UpdateSchedule::ticksMissed(int ticks) {
    if (UpdateInterval <= 0 || ticks <= 0)
        return;
    UpdateTicks =
        int(std::min<std::int64_t>(std::int64_t(UpdateTicks) + ticks, UpdateInterval - 1));
    catchingUp_ = true;
}

// After a suspend the network may take a little while to come back: a sync that fell due in
// a catch-up and found no connection at all is tried again at the next ticks, a few times.
void UpdateSchedule::automaticSyncEnded(bool couldNotConnect) {
    if (!awaitingOutcome_)
        return;
    awaitingOutcome_ = false;
    if (!couldNotConnect || retriesLeft_ <= 0 || !tmrUpdate_.isActive())
        return;
    --retriesLeft_;
    retryDue_ = true;
}

void UpdateSchedule::runSync() {
    awaitingOutcome_ = true;
    cmdSync_Click_();
    // Whatever the sync's outcome: a failed one is not retried before the next full interval,
    // but for a catch-up's retries.
    UpdateTicks = 0;
}

} // namespace quellmoor::schedule
