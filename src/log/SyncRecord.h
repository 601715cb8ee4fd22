#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace quellmoor::log {

// How one sync ended, for callers that need to know (the command-line run, the history).
enum class SyncOutcome {
    Aborted,
    TimedOut,
    ConnectionFailed,
    Completed,
    Queried,
    InvalidReply,
    Failed
};

// What one sync found, whatever its outcome: the stuff of the clock's history.
struct SyncRecord {
    QDateTime utc;  // when the sync ended, by the clock as it then read
    QString server; // as the user names it: HOST, or HOST:PORT off port 13
    SyncOutcome outcome = SyncOutcome::TimedOut;
    QString message; // the log entry's message line, without its indent
    // The server's clock less this one's when the server read it, when a time was read;
    // within uncertaintyMs either way.
    std::optional<qint64> offsetMs;
    qint64 uncertaintyMs = 0;
    // The connection's set-up, once it came up.
    std::optional<qint64> roundTripMs;
    bool clockSet = false;
    // The log could not take the sync's entry (and says so itself).
    bool logFailed = false;
};

} // namespace quellmoor::log
