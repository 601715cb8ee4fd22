#pragma once

#include "base/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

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
    base::UtcTime utc;  // when the sync ended, by the clock as it then read
    std::string server; // UTF-8, as the user names it: HOST, or HOST:PORT off port 13
    SyncOutcome outcome = SyncOutcome::TimedOut;
    std::string message; // UTF-8: the log entry's message line, without its indent
    // The server's clock less this one's when the server read it, when a time was read;
    // within uncertaintyMs either way.
    std::optional<std::int64_t> offsetMs;
    std::int64_t uncertaintyMs = 0;
    // The connection's set-up, once it came up.
    std::optional<std::int64_t> roundTripMs;
    bool clockSet = false;
    // The log could not take the sync's entry (and says so itself).
    bool logFailed = false;
};

} // namespace quellmoor::log
