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
        // A reply handled inside the connect wait ends the sync, and the wait then still runs
        // out on its timeout path. What happened to the clock is the reply's outcome.
        if (finished_ && outcome == SyncOutcome::TimedOut && outcome_ != SyncOutcome::TimedOut &&
            outcome_ != SyncOutcome::Aborted)
            return;
        finished_ = true;
        outcome_ = outcome;
        message_ = line;
    });
    connect(&sync_, &ClockSync::errorShown, this, [this] { errorShown_ = true; });
}

int CommandLineSync::run() {
    sync_.cmdSync_Click();
    // Connected: the reply, its deadline or the peer's close finishes the sync later.
    QEventLoop loop;
    connect(&sync_, &ClockSync::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (!finished_ && !errorShown_)
        loop.exec();
    if (!finished_)
        return ExitCode::NotSet; // an error ended the command before any outcome
    if (!ConsoleOutput::writeOrReport(message_.mid(4) + u'\n'))
        return ExitCode::OutputFailed;
    if (errorShown_)
        return ExitCode::NotSet;
    return exitCodeFor(outcome_);
}
