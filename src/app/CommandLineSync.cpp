#include "CommandLineSync.h"

#include "CommandLine.h"
#include "ConsoleOutput.h"

#include "base/QtTextBridge.h"

#include <QEventLoop>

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

CommandLineSync::CommandLineSync(sync::ClockSync& sync)
    : start_([&sync] { sync.cmdSync_Click(); }),
      running_([&sync] { return sync.state() != sync::ClockSync::State::Idle; }) {
    finishing_ = sync.finished.connect(
        [this](log::SyncOutcome outcome, const std::string& line) { onFinished(outcome, line); });
}

CommandLineSync::CommandLineSync(sync::PreciseSync& sync)
    : start_([&sync] { sync.start(); }),
      running_([&sync] { return sync.state() != sync::PreciseSync::State::Idle; }) {
    finishing_ = sync.finished.connect(
        [this](log::SyncOutcome outcome, const std::string& line) { onFinished(outcome, line); });
}

void CommandLineSync::onFinished(log::SyncOutcome outcome, const std::string& line) {
    finished_ = true;
    outcome_ = outcome;
    message_ = base::fromUtf8(line);
    emit done();
}

int CommandLineSync::run() {
    QEventLoop loop;
    connect(this, &CommandLineSync::done, &loop, &QEventLoop::quit);
    start_();
    if (!finished_ && running_())
        loop.exec();
    if (!finished_)
        return ExitCode::NotSet;
    if (!ConsoleOutput::writeOrReport(message_ + u'\n'))
        return ExitCode::OutputFailed;
    // What became of the clock, whatever became of the log: a log that could not be written
    // has been said on standard error, and a script that retries on failure must not set the
    // clock a second time for it.
    return exitCodeFor(outcome_);
}

} // namespace quellmoor::app
