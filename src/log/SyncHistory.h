#pragma once

#include "SyncLog.h"

#include "log/SyncRecord.h"
#include "platform/LogFileSystem.h"
#include "platform/MaybeError.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quellmoor::log {

// What a reading of the history found.
struct HistoryReading {
    enum class Found { Missing, Unreadable, Read };
    Found found = Found::Missing;
    QList<SyncRecord> records; // in the order they were appended; no message
    int skippedLines = 0;      // lines that could not be read
    QString error;             // why the file could not be read
};

// The clock's history beside the log: one JSON object a line for every sync, appended whole
// as the log's entries are and under the same switch, for scripts and for the History window.
// A line reads
//   {"utc":"2026-03-05T09:00:00.123Z","server":"HOST","outcome":"completed","offset_ms":-740,
//    "uncertainty_ms":540,"round_trip_ms":80,"clock_set":true}
// with null for an offset that was not found and a round trip that never came.
class SyncHistory {
public:
    static constexpr QLatin1StringView FileName{"history.jsonl"};

    SyncHistory(const SyncLog& log, platform::LogFileSystem& files);

    // Beside the log; empty while the log has no place.
    QString path() const;
    // Does nothing while logging is off, or while the log has no place (the log says so).
    platform::MaybeError append(const SyncRecord& record) const;

    static QByteArray lineOf(const SyncRecord& record);
    static HistoryReading parse(const QByteArray& text);
    static HistoryReading read(const QString& path);

private:
    const SyncLog& log_;
    platform::LogFileSystem& files_;
};

// The outcome's word in the history, and back.
QLatin1StringView outcomeWord(SyncOutcome outcome);
std::optional<SyncOutcome> outcomeOfWord(const QString& word);

} // namespace quellmoor::log
