#pragma once

#include "SyncLog.h"

#include "log/SyncRecord.h"
#include "platform/LogFileSystem.h"
#include "platform/MaybeError.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellmoor::log {

// What a reading of the history found.
struct HistoryReading {
    enum class Found { Missing, Unreadable, Read };
    Found found = Found::Missing;
    // In the order they were appended, without a message; read() and parse() keep them, scan()
    // hands them on instead.
    std::vector<SyncRecord> records;
    std::int64_t skippedLines = 0; // lines that could not be read
    std::string error;             // why the file could not be read, in UTF-8
};

// The clock's history beside the log: one JSON object a line for every sync, appended whole
// as the log's entries are and under the same switch, for scripts and for the History window.
// A line reads
//   {"utc":"2026-03-05T09:00:00.123Z","server":"HOST","outcome":"completed","offset_ms":-740,
//    "uncertainty_ms":540,"round_trip_ms":80,"clock_set":true}
// with null for an offset that was not found and a round trip that never came.
class SyncHistory {
public:
    static constexpr std::string_view FileName{"history.jsonl"};

    SyncHistory(const SyncLog& log, platform::LogFileSystem& files);

    // Beside the log; empty while the log has no place. UTF-8, as the log's path.
    std::string path() const;
    // Does nothing while logging is off, or while the log has no place (the log says so).
    platform::MaybeError append(const SyncRecord& record) const;

    // The longest line read: far more than any line this program writes, so that a file with
    // no line feeds (a device's endless bytes copied in) is skipped a line at a time instead
    // of filling the memory.
    static constexpr std::size_t LongestLine = 64 * 1024;

    using RecordTaker = std::function<void(const SyncRecord&)>;

    static std::string lineOf(const SyncRecord& record);
    static HistoryReading parse(std::string_view text);
    // Reads the history at path as the log is written: only a regular file, never through a
    // symbolic link, never waiting. The records are handed to take one by one, as they are
    // read, and are not kept; a set stop ends the reading early.
    static HistoryReading scan(platform::LogFileSystem& files, const std::string& path,
                               const RecordTaker& take, const std::atomic<bool>* stop = nullptr);
    // The same, with the records kept.
    static HistoryReading read(platform::LogFileSystem& files, const std::string& path);

private:
    const SyncLog& log_;
    platform::LogFileSystem& files_;
};

// The outcome's word in the history, and back.
std::string_view outcomeWord(SyncOutcome outcome);
std::optional<SyncOutcome> outcomeOfWord(std::string_view word);

} // namespace quellmoor::log
