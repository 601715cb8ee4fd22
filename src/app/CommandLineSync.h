#pragma once

#include "base/Signal.h"
#include "log/SyncRecord.h"
#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/Connection.h"
#include "platform/LocaleInfo.h"
#include "platform/LogFileSystem.h"
#include "platform/RandomSource.h"
#include "platform/RunLoop.h"
#include "platform/SingleShotTimer.h"
#include "platform/TextEncoding.h"
#include "platform/TimeZoneInfo.h"
#include "platform/UserFolders.h"

#include <functional>
#include <string>

namespace quellmoor::sync {
class ClockSync;
class PreciseSync;
} // namespace quellmoor::sync

namespace quellmoor::app {

struct CommandLine;

// The zone as the command line gives it to its sync: one that names nothing. The command line
// prints the outcome's line and nothing else of what the sync shows, and looking the zone's
// long name up in ICU would load ICU's zone and locale data for nothing (about 0.3 M
// instructions, 3 MiB of memory: a fifth of the run). The window's sync keeps the system's zone.
class UnnamedTimeZone : public platform::TimeZoneInfo {
public:
    std::string standardNameRecord() const override { return {}; }
};

// Runs one sync to its end without a window, on the command line's own event loop (the one
// the sync's services wait on, whichever the system's), and turns its outcome into an exit code.
class CommandLineSync {
public:
    CommandLineSync(platform::RunLoop& loop, sync::ClockSync& sync);
    CommandLineSync(platform::RunLoop& loop, sync::PreciseSync& sync);
    // Prints the outcome's message line to standard output; returns the exit code.
    int run();
    // The outcome that decided the exit code, and its message line.
    log::SyncOutcome outcome() const { return outcome_; }
    std::string outcomeLine() const { return message_; }

private:
    void onFinished(log::SyncOutcome outcome, std::string line);

    platform::RunLoop& loop_;
    std::function<void()> start_;
    // Whether the sync, once started, is still to end: one that could not start has said why.
    std::function<bool()> running_;
    bool finished_ = false;
    log::SyncOutcome outcome_ = log::SyncOutcome::TimedOut;
    std::string message_;
    base::Subscription finishedSubscription_;
};

// What one command-line sync runs on: the system's loop and services.
struct CommandLineServices {
    platform::RunLoop& loop;
    platform::Connection& connection;
    platform::Clock& clock;
    platform::ClockSetter& clockSetter;
    platform::SingleShotTimer& deadlineTimer;
    platform::RandomSource& random;
    const platform::LocaleInfo& locale;
    platform::LogFileSystem& logFiles;
    const platform::TextEncoding& textEncoding;
    const platform::UserFolders& userFolders;
};

// The sync the options ask for (precise or not, their servers), logged and recorded in the
// history in the log's folder; returns the exit code.
int runCommandLineSync(const CommandLine& options, const CommandLineServices& services);

} // namespace quellmoor::app
