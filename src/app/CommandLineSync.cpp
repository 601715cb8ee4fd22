#include "CommandLineSync.h"

#include "CommandLine.h"
#include "ConsoleOutput.h"

#include <QEventLoop>

namespace {
int exitCodeFor(SyncOutcome outcome) {
    switch (outcome) {
    case SyncOutcome::Completed:
    case SyncOutcome::Queried:
        return ExitCode::Synced;
    case SyncOutcome::TimedOut:
    case SyncOutcome::ConnectionFailed:
    case SyncOutcome::InvalidReply:
        return ExitCode::NoUsableTime;
    case SyncOutcome::Aborted:
    case SyncOutcome::Failed:
        break;
    }
    return ExitCode::NotSet;
}
} // namespace

CommandLineSync::CommandLineSync(ClockSync& sync) : sync_(sync) {
    connect(&sync_, &ClockSync::finished, this, [this](SyncOutcome outcome, const QString& line) {
        finished_ = true;
        outcome_ = outcome;
        message_ = line;
    });
}

int CommandLineSync::run() {
    QEventLoop loop;
    connect(&sync_, &ClockSync::finished, &loop, &QEventLoop::quit);
    sync_.cmdSync_Click();
    // A sync that started ends later, in one outcome; one that could not start has said why.
    if (!finished_ && sync_.state() != ClockSync::State::Idle)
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
