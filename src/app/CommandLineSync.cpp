/*
 * Runs a single sync from the command line and reduces it to an exit code. runCommandLineSync()
 * builds the log, the history and either a precise or an ordinary sync on the given services, then
 * hands the sync to a CommandLineSync. That class treats both kinds alike through two small
 * functions, one that starts the sync and one that tells whether it is still running. The sync's
 * finished signal stores the outcome and quits the loop, after which run() prints the stored line
 * and picks the code.
 */
#include "CommandLineSync.h"

#include "CommandLine.h"
#include "ConsoleMessageBox.h"
#include "ConsoleOutput.h"

#include "log/AppFolder.h"
#include "log/SyncHistory.h"
#include "log/SyncLog.h"
#include "sync/BuildDate.h"
#include "sync/ClockSync.h"
#include "sync/PreciseSync.h"
#include "ui/DisplayFields.h"

namespace quellmoor::app {

namespace {
// Completed and Queried both count as success; Aborted and Failed fall through to NotSet.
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

CommandLineSync::CommandLineSync(platform::RunLoop& loop, sync::ClockSync& sync)
    : loop_(loop), start_([&sync] { sync.cmdSync_Click(); }),
      running_([&sync] { return sync.state() != sync::ClockSync::State::Idle; }),
      finishedSubscription_(
          sync.finished.connect([this](log::SyncOutcome outcome, const std::string& line) {
              onFinished(outcome, line);
          })) {}

CommandLineSync::CommandLineSync(platform::RunLoop& loop, sync::PreciseSync& sync)
    : loop_(loop), start_([&sync] { sync.start(); }),
      running_([&sync] { return sync.state() != sync::PreciseSync::State::Idle; }),
      finishedSubscription_(
          sync.finished.connect([this](log::SyncOutcome outcome, const std::string& line) {
              onFinished(outcome, line);
          })) {}

// Everything is stored before the loop is told to quit, since run() reads it as soon as the loop
// returns.
void CommandLineSync::onFinished(log::SyncOutcome outcome, std::string line) {
    finished_ = true;
    outcome_ = outcome;
    message_ = std::move(line);
    loop_.quit();
}

int CommandLineSync::run() {
    start_();
    // A sync may finish within start_(), or fail to start at all; waiting in the loop would then
    // be for an end already told or never to come.
    if (!finished_ && running_())
        loop_.run();
    // No outcome was told, so there is no line to print.
    if (!finished_)
        return ExitCode::NotSet;
    if (!ConsoleOutput::writeOrReport(message_ + '\n'))
        return ExitCode::OutputFailed;
    // What became of the clock, whatever became of the log: a log that could not be written
    // has been said on standard error, and a script that retries on failure must not set the
    // clock a second time for it.
    return exitCodeFor(outcome_);
}

int runCommandLineSync(const CommandLine& options, const CommandLineServices& services) {
    ConsoleMessageBox messages;
    ui::MemoryDisplayFields display;
    UnnamedTimeZone zone;
    log::SyncLog log(services.clock, services.locale, services.logFiles, services.textEncoding);
    log.placeIn(log::AppFolder(services.logFiles, services.userFolders));
    const sync::SyncServices syncServices{services.connection,
                                          services.clock,
                                          services.clockSetter,
                                          services.deadlineTimer,
                                          services.random,
                                          zone,
                                          services.locale,
                                          messages,
                                          display,
                                          log};
    // Told at once: the sync's own event loop ends with it. A log that failed has told of the
    // folder already.
    const log::SyncHistory history(log, services.logFiles);
    const auto recordHistory = [&](const log::SyncRecord& record) {
        const platform::MaybeError error = history.append(record);
        // The cast is needed because the show() of ConsoleMessageBox hides the base's and takes
        // all four arguments.
        if (error && !record.logFailed)
            static_cast<ui::MessageBox&>(messages).show(*error);
    };
    if (options.precise) {
        sync::PreciseSync precise(syncServices, options.servers, sync::BuildInfo::buildDate());
        // Declared after the sync it listens to, and so destroyed before it; the history and
        // message box it uses were made earlier and outlive both.
        const base::Subscription recording = precise.recorded.connect(recordHistory);
        return CommandLineSync(services.loop, precise).run();
    }
    sync::ClockSync sync(syncServices);
    sync.setServers(options.servers);
    const base::Subscription recording = sync.recorded.connect(recordHistory);
    return CommandLineSync(services.loop, sync).run();
}

} // namespace quellmoor::app
