#include "SyncHistory.h"

#include "LogTexts.h"
#include "WholeAppend.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cmath>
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

// Whole milliseconds that a double holds exactly.
constexpr double LargestExactInteger = 9007199254740992.0;

QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2); // without the array's brackets
}

QByteArray jsonNumber(const std::optional<qint64>& value) {
    return value ? QByteArray::number(*value) : QByteArrayLiteral("null");
}

QByteArray field(QLatin1StringView key, const QByteArray& value) {
    return '"' + QByteArray(key.data(), key.size()) + "\":" + value;
}

// A whole number of milliseconds, or null where nullAllowed.
bool readMs(const QJsonValue& value, bool nullAllowed, std::optional<qint64>* out) {
    if (value.isNull() && nullAllowed) {
        *out = std::nullopt;
        return true;
    }
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (std::floor(number) != number || std::fabs(number) > LargestExactInteger)
        return false;
    *out = qint64(number);
    return true;
}

std::optional<QDateTime> readUtc(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (!text.endsWith(u'Z'))
        return std::nullopt;
    const QDateTime utc = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!utc.isValid())
        return std::nullopt;
    return utc.toUTC();
}

std::optional<SyncRecord> recordOf(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    SyncRecord record;
    const std::optional<QDateTime> utc = readUtc(object.value(UtcKey));
    const std::optional<SyncOutcome> outcome = outcomeOfWord(object.value(OutcomeKey).toString());
    const QJsonValue server = object.value(ServerKey);
    const QJsonValue clockSet = object.value(ClockSetKey);
    std::optional<qint64> uncertainty;
    if (!utc || !outcome || !server.isString() || !clockSet.isBool() ||
        !readMs(object.value(OffsetKey), true, &record.offsetMs) ||
        !readMs(object.value(UncertaintyKey), false, &uncertainty) || *uncertainty < 0 ||
        !readMs(object.value(RoundTripKey), true, &record.roundTripMs))
        return std::nullopt;
    record.utc = *utc;
    record.server = server.toString();
    record.outcome = *outcome;
    record.uncertaintyMs = *uncertainty;
    record.clockSet = clockSet.toBool();
    // A clock set without a time read, or a negative trip, is no record this program wrote.
    if ((record.clockSet && !record.offsetMs) || record.roundTripMs.value_or(0) < 0)
        return std::nullopt;
    return record;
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
    const QByteArray utc = record.utc.toUTC().toString(Qt::ISODateWithMs).toLatin1();
    const QLatin1StringView outcome = outcomeWord(record.outcome);
    const QList<QByteArray> fields{
        field(UtcKey, jsonString(QString::fromLatin1(utc))),
        field(ServerKey, jsonString(record.server)),
        field(OutcomeKey, jsonString(outcome)),
        field(OffsetKey, jsonNumber(record.offsetMs)),
        field(UncertaintyKey, QByteArray::number(record.uncertaintyMs)),
        field(RoundTripKey, jsonNumber(record.roundTripMs)),
        field(ClockSetKey, record.clockSet ? QByteArrayLiteral("true") : "false"),
    };
    return '{' + fields.join(',') + "}\n";
}

HistoryReading SyncHistory::parse(const QByteArray& text) {
    HistoryReading reading;
    reading.found = HistoryReading::Found::Read;
    QList<QByteArray> lines = text.split('\n');
    // The last line ends in a line feed, which leaves nothing after it.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (const QByteArray& line : lines) {
        if (std::optional<SyncRecord> record = recordOf(line))
            reading.records.append(*record);
        else
            ++reading.skippedLines;
    }
    return reading;
}

HistoryReading SyncHistory::read(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        HistoryReading reading;
        reading.found = HistoryReading::Found::Unreadable;
        reading.error = file.errorString();
        return reading;
    }
    return parse(file.readAll());
}

} // namespace quellmoor::log
