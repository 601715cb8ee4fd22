#pragma once

#include "DriftFit.h"
#include "SyncHistory.h"

#include <QStringList>
#include <optional>

namespace quellmoor::log {

// What the history comes to, in the words the History window and --history share.
struct HistorySummary {
    // Why there is nothing to show: the history is missing, unreadable, empty or damaged
    // throughout. None when at least one sync could be read.
    std::optional<QString> problem;
    DriftFit drift;
    // The counts, the drift, the steps left out and the lines skipped, one a line.
    QStringList lines;

    static HistorySummary of(const HistoryReading& reading, const QString& path);
};

// Did the sync read the time, and did it end well?
bool readTheTime(const SyncRecord& record);
bool failed(const SyncRecord& record);

} // namespace quellmoor::log
