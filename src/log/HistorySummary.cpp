#include "HistorySummary.h"

#include "LogTexts.h"

#include "base/QtTimeBridge.h"

#include <algorithm>

namespace quellmoor::log {

namespace {
constexpr int SecondsDecimals = 3;
constexpr int PpmDecimals = 2;

std::optional<QString> problemOf(const HistoryReading& reading, qint64 syncs, const QString& path) {
    switch (reading.found) {
    case HistoryReading::Found::Missing:
        return QString(HistoryTexts::Missing).arg(path);
    case HistoryReading::Found::Unreadable:
        return QString(HistoryTexts::CannotRead).arg(path, reading.error);
    case HistoryReading::Found::Read:
        break;
    }
    if (syncs > 0)
        return std::nullopt;
    if (reading.skippedLines > 0)
        return QString(HistoryTexts::NothingReadable).arg(path);
    return QString(HistoryTexts::Empty).arg(path);
}

QString countsLine(const HistoryTally& tally) {
    const QString format = HistoryTexts::TimeFormat;
    return QString(tally.syncs == 1 ? HistoryTexts::CountsOne : HistoryTexts::Counts)
        .arg(QString::number(tally.syncs), base::toQDateTime(tally.first).toString(format),
             base::toQDateTime(tally.last).toString(format), QString::number(tally.readTheTime),
             QString::number(tally.clockSet), QString::number(tally.failed));
}

QString driftLine(const DriftFit& drift) {
    switch (drift.verdict) {
    case DriftFit::Verdict::TooFew:
        return HistoryTexts::TooFew;
    case DriftFit::Verdict::AllSteps:
        return HistoryTexts::OnlySteps;
    case DriftFit::Verdict::TooShort:
        return HistoryTexts::TooShort;
    case DriftFit::Verdict::Told:
        break;
    }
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

void HistoryTally::add(const SyncRecord& record) {
    if (syncs++ == 0)
        first = record.utc;
    last = record.utc;
    readTheTime += log::readTheTime(record) ? 1 : 0;
    clockSet += record.clockSet ? 1 : 0;
    failed += log::failed(record) ? 1 : 0;
    drift_.add(record);
}

HistorySummary HistorySummary::of(const HistoryReading& reading, const QString& path,
                                  const ReadingBounds& bounds) {
    HistoryTally tally(bounds);
    for (const SyncRecord& record : reading.records)
        tally.add(record);
    return of(reading, tally, path);
}

HistorySummary HistorySummary::of(const HistoryReading& reading, HistoryTally& tally,
                                  const QString& path) {
    HistorySummary summary;
    summary.problem = problemOf(reading, tally.syncs, path);
    if (!summary.problem) {
        summary.drift = tally.finishDrift();
        summary.lines << countsLine(tally) << driftLine(summary.drift);
        if (summary.drift.steps > 0)
            summary.lines << QString(HistoryTexts::StepsLeftOut).arg(summary.drift.steps);
    }
    if (reading.skippedLines > 0)
        summary.lines << QString(HistoryTexts::Skipped).arg(reading.skippedLines);
    return summary;
}

HistorySummary HistorySummary::read(platform::LogFileSystem& files, const QString& path,
                                    const ReadingBounds& bounds) {
    HistoryTally tally(bounds);
    const HistoryReading reading =
        SyncHistory::scan(files, path, [&](const SyncRecord& record) { tally.add(record); });
    return of(reading, tally, path);
}

} // namespace quellmoor::log
