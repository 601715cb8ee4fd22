/*
 * Builds the sync log's entries and appends them to one file. AppendLogEntry checks the switch and
 * the path, stamps the message with the local time, encodes the whole entry and leaves the writing
 * to WholeAppend.
 */
#include "SyncLog.h"

#include "LogTexts.h"
#include "LongTimestamp.h"
#include "WholeAppend.h"

namespace quellmoor::log {

namespace {
constexpr std::string_view StampMark{"::"};
constexpr std::string_view LineEnd{"\r\n"};
constexpr std::size_t SeparatorLength = 64;
} // namespace

SyncLog::SyncLog(const platform::Clock& clock, const platform::LocaleInfo& locale,
                 platform::LogFileSystem& files, const platform::TextEncoding& encoding)
    : clock_(clock), locale_(locale), files_(files), encoding_(encoding) {}

std::string SyncLog::entryBytes(const base::DateTime& local, const std::string& message) const {
    std::string text;
    text.append(StampMark).append(longTimestamp(local, locale_)).append(StampMark);
    text.append(LineEnd).append(message).append(LineEnd);
    text.append(SeparatorLength, '-').append(LineEnd);
    return encoding_.encode(text, locale_.characterSet());
}

void SyncLog::placeIn(const std::string& folder) {
    noFolder_ = folder.empty();
    // No separator is added, so the folder must already end in one.
    LogPath = noFolder_ ? std::string() : folder + std::string(FileName);
}

platform::MaybeError SyncLog::AppendLogEntry(const std::string& message) const {
    if (!LogEnabled)
        return std::nullopt;
    // Comes after the switch, so a log that is off reports nothing. noFolder_ tells an empty
    // folder given to placeIn from a path that was never set.
    if (LogPath.empty())
        return std::string(noFolder_ ? LogTexts::NoFolder : LogTexts::NoLocation);
    return appendBytes(entryBytes(clock_.localNow(), message));
}

platform::MaybeError SyncLog::appendBytes(std::string_view bytes) const {
    return WholeAppend(files_, LogTexts::CannotWrite).append(LogPath, bytes);
}

} // namespace quellmoor::log
