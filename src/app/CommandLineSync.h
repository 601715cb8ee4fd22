#pragma once

#include "sync/ClockSync.h"
#include "sync/PreciseSync.h"

#include <QObject>
#include <QString>

#include <functional>

namespace quellmoor::app {

// The zone as the command line gives it to its sync: one that names nothing. The command line
// prints the outcome's line and nothing else of what the sync shows, and looking the zone's
// long name up in ICU would load ICU's zone and locale data for nothing (about 0.3 M
// instructions, 3 MiB of memory: a fifth of the run). The window's sync keeps the system's zone.
class UnnamedTimeZone : public platform::TimeZoneInfo {
public:
    std::string standardNameRecord() const override { return {}; }
};

// Runs one sync to its end without a window and turns its outcome into an exit code.
class CommandLineSync : public QObject {
    Q_OBJECT
public:
    explicit CommandLineSync(sync::ClockSync& sync);
    explicit CommandLineSync(sync::PreciseSync& sync);
    // Prints the outcome's message line to standard output; returns the exit code.
    int run();
    // The outcome that decided the exit code, and its message line.
    log::SyncOutcome outcome() const { return outcome_; }
    QString outcomeLine() const { return message_; }

signals:
    void done();

private:
    void onFinished(log::SyncOutcome outcome, const std::string& line);

    std::function<void()> start_;
    // Whether the sync, once started, is still to end: one that could not start has said why.
    std::function<bool()> running_;
    bool finished_ = false;
    log::SyncOutcome outcome_ = log::SyncOutcome::TimedOut;
    QString message_;
    base::Subscription finishing_;
};

} // namespace quellmoor::app
