#include "HistorySummary.h"

#include "LogTexts.h"

#include <algorithm>

namespace quellmoor::log {

namespace {
constexpr int SecondsDecimals = 3;
constexpr int PpmDecimals = 2;

std::optional<QString> problemOf(const HistoryReading& reading, const QString& path) {
    switch (reading.found) {
    case HistoryReading::Found::Missing:
        return QString(HistoryTexts::Missing).arg(path);
    case HistoryReading::Found::Unreadable:
        return QString(HistoryTexts::CannotRead).arg(path, reading.error);
    case HistoryReading::Found::Read:
        break;
    }
    if (!reading.records.isEmpty())
        return std::nullopt;
    if (reading.skippedLines > 0)
        return QString(HistoryTexts::NothingReadable).arg(path);
    return QString(HistoryTexts::Empty).arg(path);
}

QString countsLine(const QList<SyncRecord>& records) {
    const auto count = [&](auto predicate) {
        return QString::number(std::count_if(records.begin(), records.end(), predicate));
    };
    const QString format = HistoryTexts::TimeFormat;
    return QString(HistoryTexts::Counts)
        .arg(QString::number(records.size()), records.constFirst().utc.toString(format),
             records.constLast().utc.toString(format), count(readTheTime),
             count([](const SyncRecord& r) { return r.clockSet; }), count(failed));
}

QString driftLine(const DriftFit& drift) {
    if (!drift.gain)
        return HistoryTexts::TooFew;
    const double perDay = drift.secondsPerDay();
    return QString(HistoryTexts::Drift)
        .arg(perDay < 0 ? HistoryTexts::Loses : HistoryTexts::Gains,
             QString::number(std::abs(perDay), 'f', SecondsDecimals),
             QString::number(std::abs(drift.ppm()), 'f', PpmDecimals),
             QString::number(drift.uncertaintySecondsPerDay(), 'f', SecondsDecimals),
             QString::number(drift.syncs));
}
} // namespace

bool readTheTime(const SyncRecord& record) {
    return record.offsetMs.has_value();
}

bool failed(const SyncRecord& record) {
    return record.outcome != SyncOutcome::Completed && record.outcome != SyncOutcome::Queried;
}

HistorySummary HistorySummary::of(const HistoryReading& reading, const QString& path) {
    HistorySummary summary;
    summary.problem = problemOf(reading, path);
    if (!summary.problem) {
        summary.drift = DriftFit::fit(reading.records);
        summary.lines << countsLine(reading.records) << driftLine(summary.drift);
        if (summary.drift.steps > 0)
            summary.lines << QString(HistoryTexts::StepsLeftOut).arg(summary.drift.steps);
    }
    if (reading.skippedLines > 0)
        summary.lines << QString(HistoryTexts::Skipped).arg(reading.skippedLines);
    return summary;
}

} // namespace quellmoor::log
