#pragma once

// The records the history's tests are made of: syncs of one server from 1 March 2026 on.

#include "log/SyncRecord.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace quellmoor::testing {

inline constexpr std::chrono::sys_days StartDay =
    std::chrono::sys_days(std::chrono::year(2026) / std::chrono::March / 1);
inline const base::UtcTime Start = StartDay;
inline constexpr std::int64_t HourMs = 3'600'000;

using Records = std::vector<log::SyncRecord>;

inline log::SyncRecord reading(std::int64_t atMs, std::int64_t offsetMs, bool clockSet,
                               std::int64_t uncertaintyMs = 540) {
    log::SyncRecord record;
    record.utc = Start + std::chrono::milliseconds(atMs);
    record.server = "time.example.org";
    record.outcome = log::SyncOutcome::Completed;
    record.offsetMs = offsetMs;
    record.uncertaintyMs = uncertaintyMs;
    record.roundTripMs = 80;
    record.clockSet = clockSet;
    return record;
}

inline log::SyncRecord timedOut(std::int64_t atMs) {
    log::SyncRecord record;
    record.utc = Start + std::chrono::milliseconds(atMs);
    record.server = "time.example.org";
    record.outcome = log::SyncOutcome::TimedOut;
    return record;
}

// A clock that gains gainMsPerHour, synced every hour and set each time: each sync finds it
// that far ahead (the offset is the server's clock less this one's).
inline Records hourlySets(int syncs, std::int64_t gainMsPerHour) {
    Records records;
    for (int i = 0; i < syncs; ++i)
        records.push_back(reading(i * HourMs, i == 0 ? 0 : -gainMsPerHour, true));
    return records;
}

} // namespace quellmoor::testing
