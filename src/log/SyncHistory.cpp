#include "SyncHistory.h"

#include "HistoryJson.h"
#include "LogTexts.h"
#include "WholeAppend.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"

#include <QFileInfo>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace quellmoor::log {

namespace {
constexpr std::array<std::pair<SyncOutcome, QLatin1StringView>, 7> OutcomeWords{{
    {SyncOutcome::Completed, QLatin1StringView("completed")},
    {SyncOutcome::Queried, QLatin1StringView("queried")},
    {SyncOutcome::Aborted, QLatin1StringView("aborted")},
    {SyncOutcome::TimedOut, QLatin1StringView("timed-out")},
    {SyncOutcome::ConnectionFailed, QLatin1StringView("connection-failed")},
    {SyncOutcome::InvalidReply, QLatin1StringView("invalid-reply")},
    {SyncOutcome::Failed, QLatin1StringView("failed")},
}};

constexpr QLatin1StringView UtcKey{"utc"};
constexpr QLatin1StringView ServerKey{"server"};
constexpr QLatin1StringView OutcomeKey{"outcome"};
constexpr QLatin1StringView OffsetKey{"offset_ms"};
constexpr QLatin1StringView UncertaintyKey{"uncertainty_ms"};
constexpr QLatin1StringView RoundTripKey{"round_trip_ms"};
constexpr QLatin1StringView ClockSetKey{"clock_set"};

QByteArray jsonString(std::string_view utf8) {
    return QByteArray::fromStdString(jsonQuoted(utf8));
}

// yyyy-MM-ddTHH:mm:ss.zzzZ
QByteArray isoUtc(base::UtcTime utc) {
    const base::DateTime at(utc);
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", at.year(),
                      at.month(), at.day(), at.hour(), at.minute(), at.second(), at.millisecond());
    return QByteArray(text, length);
}

QByteArray jsonNumber(const std::optional<std::int64_t>& value) {
    return value ? QByteArray::number(*value) : QByteArrayLiteral("null");
}

QByteArray field(QLatin1StringView key, const QByteArray& value) {
    return '"' + QByteArray(key.data(), key.size()) + "\":" + value;
}

std::optional<base::UtcTime> readUtc(const std::string& utf8) {
    const QString text = base::fromUtf8(utf8);
    if (!text.endsWith(u'Z'))
        return std::nullopt;
    const QDateTime utc = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!utc.isValid())
        return std::nullopt;
    return base::toUtcTime(utc);
}

// A clock set without a time read, or a negative trip, is no record this program wrote.
std::optional<SyncRecord> wellFormed(const SyncRecord& record) {
    if ((record.clockSet && !record.offsetMs) || record.roundTripMs.value_or(0) < 0)
        return std::nullopt;
    return record;
}

std::optional<SyncRecord> recordOfAnyJson(QByteArrayView line) {
    const std::optional<HistoryJsonFields> fields =
        historyJsonFieldsOf(std::string_view(line.data(), std::size_t(line.size())));
    if (!fields || fields->uncertaintyMs < 0)
        return std::nullopt;
    const std::optional<base::UtcTime> utc = readUtc(fields->utc);
    const std::optional<SyncOutcome> outcome = outcomeOfWord(base::fromUtf8(fields->outcome));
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
    explicit LineCursor(QByteArrayView line) : at_(line.data()), end_(line.data() + line.size()) {}

    bool literal(std::string_view text) {
        if (end_ - at_ < qsizetype(text.size()) || std::memcmp(at_, text.data(), text.size()))
            return false;
        at_ += text.size();
        return true;
    }
    bool atEnd() const { return at_ == end_; }

    // Plain printable ASCII up to the closing quote.
    bool plainString(QByteArrayView* out) {
        const char* start = at_;
        while (at_ != end_ && *at_ != '"') {
            if (*at_ < 0x20 || *at_ > 0x7e || *at_ == '\\')
                return false;
            ++at_;
        }
        if (at_ == end_)
            return false;
        *out = QByteArrayView(start, at_ - start);
        ++at_;
        return true;
    }

    // A JSON integer of at most 15 digits, which a double holds exactly.
    bool integer(std::int64_t* out) {
        const bool negative = at_ != end_ && *at_ == '-';
        const char* digits = at_ + (negative ? 1 : 0);
        const char* p = digits;
        std::int64_t value = 0;
        while (p != end_ && *p >= '0' && *p <= '9' && p - digits < 16)
            value = value * 10 + (*p++ - '0');
        const qsizetype count = p - digits;
        if (count == 0 || count > 15 || (count > 1 && *digits == '0'))
            return false;
        if (p != end_ && (*p == '.' || *p == 'e' || *p == 'E'))
            return false;
        *out = negative ? -value : value;
        at_ = p;
        return true;
    }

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
        constexpr qsizetype Length = 24;
        if (end_ - at_ < Length)
            return std::nullopt;
        const char* t = at_;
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
        if (year < 1 || hour > 23 || minute > 59 || second > 59 || !date.ok())
            return std::nullopt;
        at_ += Length;
        return sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(ms);
    }

private:
    const char* at_;
    const char* end_;
};

std::optional<SyncRecord> recordOfOwnLayout(QByteArrayView line) {
    LineCursor cursor(line);
    SyncRecord record;
    QByteArrayView server, outcome;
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
    const std::optional<SyncOutcome> known = outcomeOfWord(QString::fromLatin1(outcome));
    if (!cursor.literal("}") || !cursor.atEnd() || !known || *uncertainty < 0)
        return std::nullopt;
    record.utc = *utc;
    record.server = std::string(server.data(), std::size_t(server.size()));
    record.outcome = *known;
    record.uncertaintyMs = *uncertainty;
    return record;
}

std::optional<SyncRecord> recordOf(QByteArrayView line) {
    if (std::optional<SyncRecord> record = recordOfOwnLayout(line))
        return wellFormed(*record);
    return recordOfAnyJson(line);
}
} // namespace

QLatin1StringView outcomeWord(SyncOutcome outcome) {
    for (const auto& [known, word] : OutcomeWords) {
        if (known == outcome)
            return word;
    }
    Q_UNREACHABLE();
}

std::optional<SyncOutcome> outcomeOfWord(const QString& word) {
    for (const auto& [outcome, known] : OutcomeWords) {
        if (word == known)
            return outcome;
    }
    return std::nullopt;
}

SyncHistory::SyncHistory(const SyncLog& log, platform::LogFileSystem& files)
    : log_(log), files_(files) {}

QString SyncHistory::path() const {
    if (log_.LogPath.isEmpty())
        return {};
    return QFileInfo(log_.LogPath).path() + u'/' + FileName;
}

platform::MaybeError SyncHistory::append(const SyncRecord& record) const {
    const QString file = path();
    if (!log_.LogEnabled || file.isEmpty())
        return std::nullopt;
    return WholeAppend(files_, HistoryTexts::CannotWrite).append(file, lineOf(record));
}

QByteArray SyncHistory::lineOf(const SyncRecord& record) {
    const QLatin1StringView outcome = outcomeWord(record.outcome);
    const QList<QByteArray> fields{
        field(UtcKey, '"' + isoUtc(record.utc) + '"'),
        field(ServerKey, jsonString(record.server)),
        field(OutcomeKey,
              jsonString(std::string_view(outcome.data(), std::size_t(outcome.size())))),
        field(OffsetKey, jsonNumber(record.offsetMs)),
        field(UncertaintyKey, QByteArray::number(record.uncertaintyMs)),
        field(RoundTripKey, jsonNumber(record.roundTripMs)),
        field(ClockSetKey, record.clockSet ? QByteArrayLiteral("true") : "false"),
    };
    return '{' + fields.join(',') + "}\n";
}

namespace {
// Cuts the bytes into lines as they come, and hands each whole line on. A line longer than
// SyncHistory::LongestLine is not gathered: its bytes are let go as they come, and it counts
// as one line that could not be read.
class LineSplitter {
public:
    explicit LineSplitter(HistoryReading& reading, const SyncHistory::RecordTaker& take)
        : reading_(reading), take_(take) {}

    void feed(QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            const qsizetype feed = bytes.indexOf('\n');
            if (feed < 0) {
                gather(bytes);
                return;
            }
            const QByteArrayView line = bytes.first(feed);
            if (pending_.isEmpty() && !overlong_) {
                if (line.size() > SyncHistory::LongestLine)
                    ++reading_.skippedLines;
                else
                    take(line);
            } else {
                gather(line);
                if (!overlong_)
                    take(pending_);
                endLine();
            }
            bytes = bytes.sliced(feed + 1);
        }
    }

    // The last line need not end in a line feed.
    void finish() {
        if (overlong_)
            endLine();
        else if (!pending_.isEmpty())
            take(pending_);
        pending_.clear();
    }

private:
    void gather(QByteArrayView bytes) {
        if (overlong_)
            return;
        if (pending_.size() + bytes.size() > SyncHistory::LongestLine) {
            overlong_ = true;
            pending_ = QByteArray();
            return;
        }
        pending_.append(bytes);
    }
    void endLine() {
        if (overlong_)
            ++reading_.skippedLines;
        overlong_ = false;
        pending_.clear();
    }
    void take(QByteArrayView line) {
        if (std::optional<SyncRecord> record = recordOf(line))
            take_(*record);
        else
            ++reading_.skippedLines;
    }

    HistoryReading& reading_;
    const SyncHistory::RecordTaker& take_;
    QByteArray pending_;
    bool overlong_ = false;
};

// What stands at the path, when it is no file to read.
HistoryReading unreadable(const platform::LogFileSystem::Opened& opened) {
    HistoryReading reading;
    if (opened.kind == platform::LogFileSystem::Kind::Missing)
        return reading;
    reading.found = HistoryReading::Found::Unreadable;
    reading.error = opened.kind == platform::LogFileSystem::Kind::Regular ||
                            opened.kind == platform::LogFileSystem::Kind::Other
                        ? base::fromUtf8(opened.error.value_or(std::string()))
                        : notRegular(opened.kind);
    return reading;
}

constexpr qint64 ChunkBytes = 256 * 1024;
} // namespace

HistoryReading SyncHistory::parse(const QByteArray& text) {
    HistoryReading reading;
    reading.found = HistoryReading::Found::Read;
    const RecordTaker keep = [&](const SyncRecord& record) { reading.records.append(record); };
    LineSplitter lines(reading, keep);
    lines.feed(text);
    lines.finish();
    return reading;
}

HistoryReading SyncHistory::scan(platform::LogFileSystem& files, const QString& path,
                                 const RecordTaker& take, const std::atomic<bool>* stop) {
    const platform::LogFileSystem::Opened opened = files.openForReading(base::toUtf8(path));
    if (opened.error || opened.handle == platform::LogFileSystem::NoHandle)
        return unreadable(opened);
    HistoryReading reading;
    reading.found = HistoryReading::Found::Read;
    LineSplitter lines(reading, take);
    std::vector<char> chunk(ChunkBytes);
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        const platform::LogFileSystem::Read got =
            files.read(opened.handle, chunk.data(), qint64(chunk.size()));
        if (got.error) {
            reading.found = HistoryReading::Found::Unreadable;
            reading.error = base::fromUtf8(*got.error);
            break;
        }
        if (got.bytes == 0)
            break;
        lines.feed(QByteArrayView(chunk.data(), got.bytes));
    }
    lines.finish();
    files.close(opened.handle);
    return reading;
}

HistoryReading SyncHistory::read(platform::LogFileSystem& files, const QString& path) {
    HistoryReading reading;
    const RecordTaker keep = [&](const SyncRecord& record) { reading.records.append(record); };
    const HistoryReading scanned = scan(files, path, keep);
    reading.found = scanned.found;
    reading.skippedLines = scanned.skippedLines;
    reading.error = scanned.error;
    return reading;
}

} // namespace quellmoor::log
