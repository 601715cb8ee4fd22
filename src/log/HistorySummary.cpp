/*
 * Turns a sync history into lines of text: the counts, the clock's drift, the steps left out and
 * the lines skipped. Records pass one at a time into a tally, which counts them and feeds the same
 * record to the drift fitter. Once the last is in, the summary either names a problem or closes
 * the fit and words the results. Both ways in, from records already held or from a single scan of
 * the file, end in the same overload, so they word a history alike.
 */
#include "HistorySummary.h"

#include "LogTexts.h"

#include "base/Placeholders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quellmoor::log {

namespace {
constexpr int SecondsDecimals = 3;
constexpr int PpmDecimals = 2;

// The count comes from the tally, not from reading.records, since a scan hands its records on one
// by one. One readable sync is enough for no problem, however many lines were skipped.
std::optional<std::string> problemOf(const HistoryReading& reading, std::int64_t syncs,
                                     const std::string& path) {
    switch (reading.found) {
    case HistoryReading::Found::Missing:
        return base::fillPlaceholders(HistoryTexts::Missing, path);
    case HistoryReading::Found::Unreadable:
        return base::fillPlaceholders(HistoryTexts::CannotRead, path, reading.error);
    case HistoryReading::Found::Read:
        break;
    }
    if (syncs > 0)
        return std::nullopt;
    if (reading.skippedLines > 0)
        return base::fillPlaceholders(HistoryTexts::NothingReadable, path);
    return base::fillPlaceholders(HistoryTexts::Empty, path);
}

// yyyy-MM-dd HH:mm, in UTC, as HistoryTexts::TimeFormat reads.
std::string minuteOf(base::UtcTime utc) {
    const base::DateTime at(utc);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", at.year(),
                                     at.month(), at.day(), at.hour(), at.minute());
    return std::string(text, std::size_t(length));
}

std::string countsLine(const HistoryTally& tally) {
    return base::fillPlaceholders(tally.syncs == 1 ? HistoryTexts::CountsOne : HistoryTexts::Counts,
                                  tally.syncs, minuteOf(tally.first), minuteOf(tally.last),
                                  tally.readTheTime, tally.clockSet, tally.failed);
}

std::string driftLine(const DriftFit& drift) {
    switch (drift.verdict) {
    case DriftFit::Verdict::TooFew:
        return std::string(HistoryTexts::TooFew);
    case DriftFit::Verdict::AllSteps:
        return std::string(HistoryTexts::OnlySteps);
    case DriftFit::Verdict::TooShort:
        return std::string(HistoryTexts::TooShort);
    case DriftFit::Verdict::Told:
        break;
    }
    // Only this verdict carries a gain. The sign goes into the choice of word and the numbers are
    // printed without it: a gain of -0.00001 reads as Loses with 0.864 seconds a day and 10.00
    // ppm. A drift of exactly zero takes Gains.
    const double perDay = drift.secondsPerDay();
    return base::fillPlaceholders(
        HistoryTexts::Drift, perDay < 0 ? HistoryTexts::Loses : HistoryTexts::Gains,
        fixedPoint(std::abs(perDay), SecondsDecimals),
        fixedPoint(std::abs(drift.ppm()), PpmDecimals),
        fixedPoint(drift.uncertaintySecondsPerDay(), SecondsDecimals), drift.syncs);
}
} // namespace

std::string fixedPoint(double value, int decimals) {
    constexpr int ExactPlaces = 40;
    // The largest double has 309 digits before the point, so with forty places it still fits.
    std::string text(512, '\0');
    const int length = std::snprintf(text.data(), text.size(), "%.*f", ExactPlaces, value);
    text.resize(std::size_t(std::clamp(length, 0, int(text.size()) - 1)));
    const std::size_t point = text.find('.');
    if (point == std::string::npos || decimals >= ExactPlaces)
        return text; // inf, nan
    // The first digit dropped decides alone. For 0.0625 to three decimals it is the 5, so 0.062
    // becomes 0.063.
    const bool up = text[point + std::size_t(decimals) + 1] >= '5';
    text.resize(point + std::size_t(decimals) + 1);
    // Carries leftwards past the point: 9.9996 to three decimals is cut to 9.999, every 9 turns to
    // 0, and a 1 goes in front to give 10.000.
    for (std::size_t at = text.size(); up && at-- > 0;) {
        if (text[at] == '.')
            continue;
        if (text[at] != '9') {
            ++text[at];
            break;
        }
        text[at] = '0';
        if (at == 0)
            text.insert(0, 1, '1');
    }
    // With no decimals the cut above leaves the point as the last character.
    if (decimals == 0)
        text.pop_back();
    return text;
}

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
    // The members of the same names hide the free functions here, hence the log:: in front.
    readTheTime += log::readTheTime(record) ? 1 : 0;
    clockSet += record.clockSet ? 1 : 0;
    failed += log::failed(record) ? 1 : 0;
    drift_.add(record);
}

HistorySummary HistorySummary::of(const HistoryReading& reading, const std::string& path,
                                  const ReadingBounds& bounds) {
    HistoryTally tally(bounds);
    for (const SyncRecord& record : reading.records)
        tally.add(record);
    return of(reading, tally, path);
}

HistorySummary HistorySummary::of(const HistoryReading& reading, HistoryTally& tally,
                                  const std::string& path) {
    HistorySummary summary;
    summary.problem = problemOf(reading, tally.syncs, path);
    if (!summary.problem) {
        // Finishing closes the fitter's last span, so every record must have been added by now.
        summary.drift = tally.finishDrift();
        summary.lines.push_back(countsLine(tally));
        summary.lines.push_back(driftLine(summary.drift));
        if (summary.drift.steps > 0)
            summary.lines.push_back(
                base::fillPlaceholders(HistoryTexts::StepsLeftOut, summary.drift.steps));
    }
    // Stands outside the branch above, so skipped lines are reported beside a problem too.
    if (reading.skippedLines > 0)
        summary.lines.push_back(
            base::fillPlaceholders(HistoryTexts::Skipped, reading.skippedLines));
    return summary;
}

HistorySummary HistorySummary::read(platform::LogFileSystem& files, const std::string& path,
                                    const ReadingBounds& bounds) {
    HistoryTally tally(bounds);
    const HistoryReading reading =
        SyncHistory::scan(files, path, [&](const SyncRecord& record) { tally.add(record); });
    return of(reading, tally, path);
}

} // namespace quellmoor::log
