#include "CommandLineSync.h"

#include "CommandLine.h"
#include "ConsoleOutput.h"

#include "sync/ClockSync.h"
#include "sync/PreciseSync.h"

namespace quellmoor::app {

namespace {
int exitCodeFor(log::SyncOutcome outcome) {
    switch (outcome) {
    case log::SyncOutcome::Completed:
    case log::SyncOutcome::Queried:
        return ExitCode::Synced;
    case log::SyncOutcome::TimedOut:
    case log::SyncOutcome::ConnectionFailed:
    case log::SyncOutcome::InvalidReply:
        return ExitCode::NoUsableTime;
    case log::SyncOutcome::Aborted:
    case log::SyncOutcome::Failed:
        break;
    }
    return ExitCode::NotSet;
}

} // namespace

CommandLineSync::CommandLineSync(platform::PollEventLoop& loop, sync::ClockSync& sync)
    : loop_(loop), start_([&sync] { sync.cmdSync_Click(); }),
      running_([&sync] { return sync.state() != sync::ClockSync::State::Idle; }),
      finishedSubscription_(
          sync.finished.connect([this](log::SyncOutcome outcome, const std::string& line) {
              onFinished(outcome, line);
          })) {}

CommandLineSync::CommandLineSync(platform::PollEventLoop& loop, sync::PreciseSync& sync)
    : loop_(loop), start_([&sync] { sync.start(); }),
      running_([&sync] { return sync.state() != sync::PreciseSync::State::Idle; }),
      finishedSubscription_(
          sync.finished.connect([this](log::SyncOutcome outcome, const std::string& line) {
              onFinished(outcome, line);
          })) {}

void CommandLineSync::onFinished(log::SyncOutcome outcome, std::string line) {
    finished_ = true;
    outcome_ = outcome;
    message_ = std::move(line);
    loop_.quit();
}

int CommandLineSync::run() {
    start_();
    if (!finished_ && running_())
        loop_.run();
    if (!finished_)
        return ExitCode::NotSet;
    if (!ConsoleOutput::writeOrReport(message_ + '\n'))
        return ExitCode::OutputFailed;
    // What became of the clock, whatever became of the log: a log that could not be written
    // has been said on standard error, and a script that retries on failure must not set the
    // clock a second time for it.
    return exitCodeFor(outcome_);
}

} // namespace quellmoor::app
