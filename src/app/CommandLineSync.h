#pragma once

#include "base/Signal.h"
#include "log/SyncRecord.h"
#include "platform/TimeZoneInfo.h"
#include "platform/linux/PollEventLoop.h"

#include <functional>
#include <string>

namespace quellmoor::sync {
class ClockSync;
class PreciseSync;
} // namespace quellmoor::sync

namespace quellmoor::app {

// The zone as the command line gives it to its sync: one that names nothing. The command line
// prints the outcome's line and nothing else of what the sync shows, and looking the zone's
// long name up in ICU would load ICU's zone and locale data for nothing (about 0.3 M
// instructions, 3 MiB of memory: a fifth of the run). The window's sync keeps the system's zone.
class UnnamedTimeZone : public platform::TimeZoneInfo {
public:
    std::string standardNameRecord() const override { return {}; }
};

// Runs one sync to its end without a window, on the command line's own event loop (the one
// the sync's services wait on), and turns its outcome into an exit code.
class CommandLineSync {
public:
    CommandLineSync(platform::PollEventLoop& loop, sync::ClockSync& sync);
    CommandLineSync(platform::PollEventLoop& loop, sync::PreciseSync& sync);
    // Prints the outcome's message line to standard output; returns the exit code.
    int run();
    // The outcome that decided the exit code, and its message line.
    log::SyncOutcome outcome() const { return outcome_; }
    std::string outcomeLine() const { return message_; }

private:
    void onFinished(log::SyncOutcome outcome, std::string line);

    platform::PollEventLoop& loop_;
    std::function<void()> start_;
    // Whether the sync, once started, is still to end: one that could not start has said why.
    std::function<bool()> running_;
    bool finished_ = false;
    log::SyncOutcome outcome_ = log::SyncOutcome::TimedOut;
    std::string message_;
    base::Subscription finishedSubscription_;
};

} // namespace quellmoor::app
