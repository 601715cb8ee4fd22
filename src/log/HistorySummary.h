#pragma once

#include "DriftFit.h"
#include "SyncHistory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quellmoor::log {

// What the summary needs of the history, gathered a record at a time, so that a history too
// long to hold is summed up in one pass.
class HistoryTally {
public:
    explicit HistoryTally(const ReadingBounds& bounds = {}) : drift_(bounds) {}

    void add(const SyncRecord& record);
    DriftFit finishDrift() { return drift_.finish(); }

    std::int64_t syncs = 0, readTheTime = 0, clockSet = 0, failed = 0;
    base::UtcTime first, last; // in the order they were appended

private:
    DriftFitter drift_;
};

// What the history comes to, in the words the History window and --history share.
struct HistorySummary {
    // Why there is nothing to show: the history is missing, unreadable, empty or damaged
    // throughout. None when at least one sync could be read.
    // In UTF-8, as every text here.
    std::optional<std::string> problem;
    DriftFit drift;
    // The counts, the drift, the steps left out and the lines skipped, one a line.
    std::vector<std::string> lines;

    static HistorySummary of(const HistoryReading& reading, const std::string& path,
                             const ReadingBounds& bounds = {});
    // The reading's records are not looked at: the tally holds what they came to.
    static HistorySummary of(const HistoryReading& reading, HistoryTally& tally,
                             const std::string& path);
    // Reads the history at path in one pass, holding none of its records.
    static HistorySummary read(platform::LogFileSystem& files, const std::string& path,
                               const ReadingBounds& bounds = {});
};

// The number to so many decimals, of a number not below zero, with no grouping and '.' for
// the point whatever the user's locale, and a tie rounded up (0.0625 to 0.063), as the
// summary always wrote it: the C library would round a tie to even. Forty places hold any
// double near a tie exactly.
std::string fixedPoint(double value, int decimals);

// Did the sync read the time, and did it end well?
bool readTheTime(const SyncRecord& record);
bool failed(const SyncRecord& record);

} // namespace quellmoor::log
