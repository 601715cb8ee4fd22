#pragma once

#include "log/SyncRecord.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace quellmoor::log {

// The times a reading can truly have been taken within: no time server answers before the
// epoch of the system's clocks, nor after the present. A reading whose server time (its time
// plus its offset) falls outside is off by years.
struct ReadingBounds {
    std::optional<std::int64_t> earliestMs, latestMs; // since the epoch, UTC
    bool admits(std::int64_t serverMs) const {
        return (!earliestMs || serverMs >= *earliestMs) && (!latestMs || serverMs <= *latestMs);
    }
    // Up to a day past now by the reader's clock: a day's room for a reading taken since by a
    // clock that runs ahead of this one.
    static ReadingBounds until(base::UtcTime now) {
        return {0, (now + std::chrono::days{1}).time_since_epoch().count()};
    }
};

// How fast the clock runs off, fitted from the history. Each sync that set the clock brought
// its error to about zero, so the offset found at the last sync that read the time before the
// clock was set again (or at the end of the history) is what the clock ran off over that
// span. The spans are combined weighted by their length: the sum of their offsets over the
// sum of their lengths. A span whose offset is further from what the spans' median rate
// predicts than StepLimitMs beyond the two readings' uncertainties is a step, a clock moved by
// other means (by hand, by another program), and is left out, so that it does not swamp the
// rest. The median weighs the spans by their length: of two that disagree, the longer decides.
// A span is a step from the start, before the median is taken, when no quartz clock runs off
// as far (MostPpm) or when one of its readings is off by years; and a fit whose uncertainty
// alone is more than any quartz clock's drift is too little to go on.
struct DriftFit {
    static constexpr std::int64_t StepLimitMs = 2000;
    static constexpr double SecondsPerDay = 86400.0;
    static constexpr double MostPpm = 500.0;

    enum class Verdict {
        TooFew,   // no span between a sync that set the clock and a later reading
        AllSteps, // every span was a step
        TooShort, // the spans are too short to tell the drift from the readings' uncertainty
        Told,
    };

    // The clock's gain, in seconds per second (positive: it runs fast); only when told.
    std::optional<double> gain;
    double gainUncertainty = 0.0;
    Verdict verdict = Verdict::TooFew;
    int spans = 0; // the spans it rests on
    int syncs = 0; // the syncs those spans begin and end with
    int steps = 0; // spans left out as steps

    double secondsPerDay() const { return gain.value_or(0.0) * SecondsPerDay; }
    double ppm() const { return gain.value_or(0.0) * 1e6; }
    double uncertaintySecondsPerDay() const { return gainUncertainty * SecondsPerDay; }

    // The records in the order they were appended.
    static DriftFit fit(const std::vector<SyncRecord>& records, const ReadingBounds& bounds = {});
};

// The fit gathered a record at a time, for a history too long to hold: it keeps only the spans.
class DriftFitter {
public:
    explicit DriftFitter(const ReadingBounds& bounds = {}) : bounds_(bounds) {}

    void add(const SyncRecord& record);
    // The fit of every record added; the last span is closed, so no more are added after it.
    DriftFit finish();

    struct Span {
        double seconds;
        double offsetMs;
        float uncertaintyMs;
        bool offByYears;    // a reading at either end is
        bool joinsPrevious; // it begins at the sync the span before it ended with
        double rate() const { return offsetMs / 1000.0 / seconds; }
    };

private:
    struct Reading {
        std::int64_t index = -1;
        std::int64_t utcMs = 0;
        std::int64_t offsetMs = 0;
        std::int64_t uncertaintyMs = 0;
        bool admitted = true;
    };
    void close();

    ReadingBounds bounds_;
    std::vector<Span> spans_;
    std::optional<Reading> anchor_, lastReading_;
    std::int64_t lastSpanEnd_ = -1;
    std::int64_t index_ = 0;
};

} // namespace quellmoor::log
