/*
 * Turns sync records into lines of JSON, appends them to a file beside the log, and reads such a
 * file back. Writing runs from append through lineOf to WholeAppend, under the log's own path and
 * switch. Reading feeds bytes to a LineSplitter, which passes whole lines to recordOf; that tries
 * the fixed layout first and the general JSON reader second. Records reach the caller through a
 * callback, while lines that cannot be read are only counted. The fixed layout has to match what
 * lineOf writes, and both directions share one table of outcome words.
 */
#include "SyncHistory.h"

#include "AppFolder.h"
#include "HistoryJson.h"
#include "IsoUtcTime.h"
#include "LogTexts.h"
#include "WholeAppend.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace quellmoor::log {

namespace {
// Serves both writing and reading. The words stand in files already written, so changing one makes
// older lines that hold it count as skipped.
constexpr std::array<std::pair<SyncOutcome, std::string_view>, 7> OutcomeWords{{
    {SyncOutcome::Completed, "completed"},
    {SyncOutcome::Queried, "queried"},
    {SyncOutcome::Aborted, "aborted"},
    {SyncOutcome::TimedOut, "timed-out"},
    {SyncOutcome::ConnectionFailed, "connection-failed"},
    {SyncOutcome::InvalidReply, "invalid-reply"},
    {SyncOutcome::Failed, "failed"},
}};

// recordOfOwnLayout spells these names out again in its literals. A key renamed here alone would
// make every new line miss the fast path.
constexpr std::string_view UtcKey{"utc"};
constexpr std::string_view ServerKey{"server"};
constexpr std::string_view OutcomeKey{"outcome"};
constexpr std::string_view OffsetKey{"offset_ms"};
constexpr std::string_view UncertaintyKey{"uncertainty_ms"};
constexpr std::string_view RoundTripKey{"round_trip_ms"};
constexpr std::string_view ClockSetKey{"clock_set"};

// yyyy-MM-ddTHH:mm:ss.zzzZ
std::string isoUtc(base::UtcTime utc) {
    const base::DateTime at(utc);
    char text[32];
    // A four-digit year gives 24 characters, the exact length that LineCursor::utc expects.
    const int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", at.year(),
                      at.month(), at.day(), at.hour(), at.minute(), at.second(), at.millisecond());
    return std::string(text, std::size_t(length));
}

std::string jsonNumber(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

void addField(std::string& line, std::string_view key, std::string_view value) {
    // The line starts as a lone opening brace, so a size of 1 means that no field stands yet and
    // no comma is due.
    if (line.size() > 1)
        line += ',';
    line.append("\"").append(key).append("\":").append(value);
}

// A clock set without a time read, or a negative trip, is no record this program wrote.
std::optional<SyncRecord> wellFormed(const SyncRecord& record) {
    // An absent round trip counts as 0 here and passes.
    if ((record.clockSet && !record.offsetMs) || record.roundTripMs.value_or(0) < 0)
        return std::nullopt;
    return record;
}

std::optional<SyncRecord> recordOfAnyJson(std::string_view line) {
    const std::optional<HistoryJsonFields> fields = historyJsonFieldsOf(line);
    if (!fields || fields->uncertaintyMs < 0)
        return std::nullopt;
    // A time or an outcome that cannot be read drops the whole line, so no record goes on with a
    // default in its place.
    const std::optional<base::UtcTime> utc = isoUtcTimeOf(fields->utc);
    const std::optional<SyncOutcome> outcome = outcomeOfWord(fields->outcome);
    if (!utc || !outcome)
        return std::nullopt;
    SyncRecord record;
    record.utc = *utc;
    record.server = fields->server;
    record.outcome = *outcome;
    record.offsetMs = fields->offsetMs;
    record.uncertaintyMs = fields->uncertaintyMs;
    record.roundTripMs = fields->roundTripMs;
    record.clockSet = fields->clockSet;
    return wellFormed(record);
}

// Reads a line laid out exactly as lineOf writes it, with a server name that needs no escape,
// without building a JSON document: a long history is read several times faster. Any other
// line is left to the JSON reader, which decides it as before.
class LineCursor {
public:
    explicit LineCursor(std::string_view line)
        : at_(line.data()), end_(line.data() + line.size()) {}

    bool literal(std::string_view text) {
        // The length is compared first so that memcmp stays within the line. The cursor moves only
        // on a match, which lets a caller try something else at the same spot, as with null or a
        // number.
        if (std::size_t(end_ - at_) < text.size() || std::memcmp(at_, text.data(), text.size()))
            return false;
        at_ += text.size();
        return true;
    }
    bool atEnd() const { return at_ == end_; }

    // Plain printable ASCII up to the closing quote.
    bool plainString(std::string_view* out) {
        const char* start = at_;
        while (at_ != end_ && *at_ != '"') {
            // Bytes above 0x7e fail whether char is signed or not: as signed values they are
            // negative and fall below 0x20. A backslash fails because escapes are not decoded
            // here.
            if (*at_ < 0x20 || *at_ > 0x7e || *at_ == '\\')
                return false;
            ++at_;
        }
        if (at_ == end_)
            return false;
        *out = std::string_view(start, std::size_t(at_ - start));
        // Steps over the closing quote, so the literal tried next begins at the comma.
        ++at_;
        return true;
    }

    // A JSON integer of at most 15 digits, which a double holds exactly.
    bool integer(std::int64_t* out) {
        const bool negative = at_ != end_ && *at_ == '-';
        const char* digits = at_ + (negative ? 1 : 0);
        const char* p = digits;
        std::int64_t value = 0;
        // Takes up to 16 digits, one more than is allowed: a longer number shows as a count of 16
        // and is refused, and the value cannot overflow on the way.
        while (p != end_ && *p >= '0' && *p <= '9' && p - digits < 16)
            value = value * 10 + (*p++ - '0');
        const std::ptrdiff_t count = p - digits;
        // Refuses a missing number and a leading zero such as 07, which JSON forbids; a lone 0
        // passes.
        if (count == 0 || count > 15 || (count > 1 && *digits == '0'))
            return false;
        // For 80.5 or 8e1 the digits so far are not the whole number, so the line is left to the
        // JSON reader.
        if (p != end_ && (*p == '.' || *p == 'e' || *p == 'E'))
            return false;
        *out = negative ? -value : value;
        at_ = p;
        return true;
    }

    // Null is a successful reading of an empty value; false means that neither null nor a usable
    // integer stands here.
    bool optionalInteger(std::optional<std::int64_t>* out) {
        if (literal("null")) {
            *out = std::nullopt;
            return true;
        }
        std::int64_t value = 0;
        if (!integer(&value))
            return false;
        *out = value;
        return true;
    }

    // yyyy-MM-ddTHH:mm:ss.zzzZ, a valid day and time.
    std::optional<base::UtcTime> utc() {
        constexpr std::ptrdiff_t Length = 24;
        // This one check covers every fixed position read below, up to t[23].
        if (end_ - at_ < Length)
            return std::nullopt;
        const char* t = at_;
        // Reads digits by position, so the cursor stays put until the whole time has been
        // accepted.
        const auto number = [t](int from, int length, int* out) {
            int value = 0;
            for (int i = from; i < from + length; ++i) {
                if (t[i] < '0' || t[i] > '9')
                    return false;
                value = value * 10 + (t[i] - '0');
            }
            *out = value;
            return true;
        };
        int year, month, day, hour, minute, second, ms;
        if (!number(0, 4, &year) || t[4] != '-' || !number(5, 2, &month) || t[7] != '-' ||
            !number(8, 2, &day) || t[10] != 'T' || !number(11, 2, &hour) || t[13] != ':' ||
            !number(14, 2, &minute) || t[16] != ':' || !number(17, 2, &second) || t[19] != '.' ||
            !number(20, 3, &ms) || t[23] != 'Z')
            return std::nullopt;
        using namespace std::chrono;
        const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                  std::chrono::day(unsigned(day))};
        // date.ok() knows the lengths of months and leap years: 2026-02-29 is refused, 2028-02-29
        // passes.
        if (year < 1 || hour > 23 || minute > 59 || second > 59 || !date.ok())
            return std::nullopt;
        at_ += Length;
        return sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(ms);
    }

private:
    const char* at_;
    const char* end_;
};

// The literals follow lineOf's field order, and each step starts where the one before left the
// cursor. An empty result means only that this layout did not fit, not that the line is bad.
std::optional<SyncRecord> recordOfOwnLayout(std::string_view line) {
    LineCursor cursor(line);
    SyncRecord record;
    std::string_view server, outcome;
    std::optional<std::int64_t> uncertainty;
    if (!cursor.literal("{\"utc\":\""))
        return std::nullopt;
    const std::optional<base::UtcTime> utc = cursor.utc();
    if (!utc || !cursor.literal("\",\"server\":\"") || !cursor.plainString(&server) ||
        !cursor.literal(",\"outcome\":\"") || !cursor.plainString(&outcome) ||
        !cursor.literal(",\"offset_ms\":") || !cursor.optionalInteger(&record.offsetMs) ||
        !cursor.literal(",\"uncertainty_ms\":") || !cursor.optionalInteger(&uncertainty) ||
        !uncertainty || !cursor.literal(",\"round_trip_ms\":") ||
        !cursor.optionalInteger(&record.roundTripMs) || !cursor.literal(",\"clock_set\":"))
        return std::nullopt;
    if (cursor.literal("true"))
        record.clockSet = true;
    else if (!cursor.literal("false"))
        return std::nullopt;
    const std::optional<SyncOutcome> known = outcomeOfWord(outcome);
    // Anything after the closing brace, even a blank, makes the line miss this layout.
    if (!cursor.literal("}") || !cursor.atEnd() || !known || *uncertainty < 0)
        return std::nullopt;
    record.utc = *utc;
    // The view points into the line's bytes, which the splitter reuses, so the name is copied into
    // the record.
    record.server = std::string(server);
    record.outcome = *known;
    record.uncertaintyMs = *uncertainty;
    return record;
}

// A line that fits the own layout but fails wellFormed is not tried again, as the JSON reader's
// path ends in the same check.
std::optional<SyncRecord> recordOf(std::string_view line) {
    if (std::optional<SyncRecord> record = recordOfOwnLayout(line))
        return wellFormed(*record);
    return recordOfAnyJson(line);
}
} // namespace

std::string_view outcomeWord(SyncOutcome outcome) {
    for (const auto& [known, word] : OutcomeWords) {
        if (known == outcome)
            return word;
    }
    // Every outcome has its word: this is never reached.
    return OutcomeWords.back().second;
}

// The match is exact, including case. An unknown word gives nothing, and the line that holds it is
// skipped.
std::optional<SyncOutcome> outcomeOfWord(std::string_view word) {
    for (const auto& [outcome, known] : OutcomeWords) {
        if (word == known)
            return outcome;
    }
    return std::nullopt;
}

SyncHistory::SyncHistory(const SyncLog& log, platform::LogFileSystem& files)
    : log_(log), files_(files) {}

// Worked out from LogPath at each call, so the history follows the log when placeIn points it
// elsewhere.
std::string SyncHistory::path() const {
    if (log_.LogPath.empty())
        return {};
    const platform::PathStyle style = files_.pathStyle();
    const std::string folder = folderOf(log_.LogPath, style);
    if (style == platform::PathStyle::Windows)
        return withTrailingSeparator(folder, style) + std::string(FileName);
    return folder + '/' + std::string(FileName);
}

platform::MaybeError SyncHistory::append(const SyncRecord& record) const {
    const std::string file = path();
    if (!log_.LogEnabled || file.empty())
        return std::nullopt;
    return WholeAppend(files_, HistoryTexts::CannotWrite).append(file, lineOf(record));
}

// The field order is the one recordOfOwnLayout checks; another order would still be valid JSON but
// lose the fast path. The server's name is quoted by jsonQuoted, and an absent offset or round
// trip is written as null.
std::string SyncHistory::lineOf(const SyncRecord& record) {
    std::string line = "{";
    addField(line, UtcKey, '"' + isoUtc(record.utc) + '"');
    addField(line, ServerKey, jsonQuoted(record.server));
    addField(line, OutcomeKey, jsonQuoted(outcomeWord(record.outcome)));
    addField(line, OffsetKey, jsonNumber(record.offsetMs));
    addField(line, UncertaintyKey, std::to_string(record.uncertaintyMs));
    addField(line, RoundTripKey, jsonNumber(record.roundTripMs));
    addField(line, ClockSetKey, record.clockSet ? "true" : "false");
    return line + "}\n";
}

namespace {
// Cuts the bytes into lines as they come, and hands each whole line on. A line longer than
// SyncHistory::LongestLine is not gathered: its bytes are let go as they come, and it counts
// as one line that could not be read.
class LineSplitter {
public:
    // Both references are kept, so the reading and the taker must outlive the splitter. Callers
    // therefore pass a named RecordTaker: a bare lambda would become a temporary std::function,
    // gone once the constructor returns.
    explicit LineSplitter(HistoryReading& reading, const SyncHistory::RecordTaker& take)
        : reading_(reading), take_(take) {}

    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t feed = bytes.find('\n');
            if (feed == std::string_view::npos) {
                gather(bytes);
                return;
            }
            const std::string_view line = bytes.substr(0, feed);
            // A line that lies wholly within these bytes is parsed in place, without a copy into
            // pending_.
            if (pending_.empty() && !overlong_) {
                if (line.size() > SyncHistory::LongestLine)
                    ++reading_.skippedLines;
                else
                    take(line);
            } else {
                // The line began in an earlier chunk, so its tail is joined to what is pending
                // before it is parsed.
                gather(line);
                if (!overlong_)
                    take(pending_);
                endLine();
            }
            bytes.remove_prefix(feed + 1);
        }
    }

    // The last line need not end in a line feed.
    void finish() {
        // Counts an overlong last line. After a closing line feed nothing is pending, so no extra
        // line is counted.
        if (overlong_)
            endLine();
        else if (!pending_.empty())
            take(pending_);
        pending_.clear();
    }

private:
    void gather(std::string_view bytes) {
        if (overlong_)
            return;
        // With 65000 bytes pending, 536 more just fit, and 537 make the line overlong.
        if (pending_.size() + bytes.size() > SyncHistory::LongestLine) {
            overlong_ = true;
            // Swapping with an empty string gives the memory back, which clear() need not do.
            std::string().swap(pending_);
            return;
        }
        pending_.append(bytes);
    }
    void endLine() {
        if (overlong_)
            ++reading_.skippedLines;
        // Reset only after the count above, so that the next line starts afresh.
        overlong_ = false;
        pending_.clear();
    }
    void take(std::string_view line) {
        if (std::optional<SyncRecord> record = recordOf(line))
            take_(*record);
        else
            ++reading_.skippedLines;
    }

    HistoryReading& reading_;
    const SyncHistory::RecordTaker& take_;
    std::string pending_;
    bool overlong_ = false;
};

// What stands at the path, when it is no file to read.
HistoryReading unreadable(const platform::LogFileSystem::Opened& opened) {
    // Starts out as Missing, so a path with nothing there returns as it is, without an error text.
    HistoryReading reading;
    if (opened.kind == platform::LogFileSystem::Kind::Missing)
        return reading;
    reading.found = HistoryReading::Found::Unreadable;
    // A regular or unclassified file gives the system's own error, empty if there is none; other
    // kinds are explained by what they are.
    reading.error = opened.kind == platform::LogFileSystem::Kind::Regular ||
                            opened.kind == platform::LogFileSystem::Kind::Other
                        ? opened.error.value_or(std::string())
                        : notRegularReason(opened.kind);
    return reading;
}

// Four times LongestLine: when reads fill the chunk, an accepted line spans two chunks at most.
constexpr std::size_t ChunkBytes = 256 * 1024;
} // namespace

// Empty text still counts as Read, with no records and no skipped lines.
HistoryReading SyncHistory::parse(std::string_view text) {
    HistoryReading reading;
    reading.found = HistoryReading::Found::Read;
    const RecordTaker keep = [&](const SyncRecord& record) { reading.records.push_back(record); };
    LineSplitter lines(reading, keep);
    lines.feed(text);
    lines.finish();
    return reading;
}

HistoryReading SyncHistory::scan(platform::LogFileSystem& files, const std::string& path,
                                 const RecordTaker& take, const std::atomic<bool>* stop) {
    const platform::LogFileSystem::Opened opened = files.openForReading(path);
    if (opened.error || opened.handle == platform::LogFileSystem::NoHandle)
        return unreadable(opened);
    HistoryReading reading;
    reading.found = HistoryReading::Found::Read;
    LineSplitter lines(reading, take);
    std::vector<char> chunk(ChunkBytes);
    for (;;) {
        // Looked at once a chunk, so a stop waits for the read under way. The result still says
        // Read, though it covers only the part read so far.
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        const platform::LogFileSystem::Read got =
            files.read(opened.handle, chunk.data(), std::int64_t(chunk.size()));
        // Records already handed to take are not called back; the result alone tells that the
        // reading broke off.
        if (got.error) {
            reading.found = HistoryReading::Found::Unreadable;
            reading.error = *got.error;
            break;
        }
        // Only zero bytes mean the end of the file; a read shorter than the chunk does not.
        if (got.bytes == 0)
            break;
        // The splitter copies any unfinished line, so the chunk can be overwritten by the next
        // read.
        lines.feed(std::string_view(chunk.data(), std::size_t(got.bytes)));
    }
    lines.finish();
    // Each way out of the loop leads here, so the handle is closed after an error or a stop too.
    files.close(opened.handle);
    return reading;
}

HistoryReading SyncHistory::read(platform::LogFileSystem& files, const std::string& path) {
    HistoryReading reading;
    const RecordTaker keep = [&](const SyncRecord& record) { reading.records.push_back(record); };
    // The scan's own records stay empty, as they go to keep. Its other fields are copied one by
    // one so that the kept records are not overwritten.
    const HistoryReading scanned = scan(files, path, keep);
    reading.found = scanned.found;
    reading.skippedLines = scanned.skippedLines;
    reading.error = scanned.error;
    return reading;
}

} // namespace quellmoor::log
