#pragma once

#include "sync/ClockSync.h"

// Runs one sync to its end without a window and turns its outcome into an exit code.
class CommandLineSync : public QObject {
    Q_OBJECT
public:
    explicit CommandLineSync(ClockSync& sync);
    // Prints the outcome's message line to standard output; returns the exit code.
    int run();
    // The outcome that decided the exit code, and its message line.
    SyncOutcome outcome() const { return outcome_; }
    QString outcomeLine() const { return message_; }

private:
    ClockSync& sync_;
    bool finished_ = false;
    SyncOutcome outcome_ = SyncOutcome::TimedOut;
    QString message_;
};
