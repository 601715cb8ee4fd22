#pragma once

#include "log/SyncRecord.h"

#include <QList>
#include <optional>

namespace quellmoor::log {

// How fast the clock runs off, fitted from the history. Each sync that set the clock brought
// its error to about zero, so the offset found at the last sync that read the time before the
// clock was set again (or at the end of the history) is what the clock ran off over that
// span. The spans are combined weighted by their length: the sum of their offsets over the
// sum of their lengths. A span whose offset is further from what the spans' median rate
// predicts than StepLimitMs beyond the two readings' uncertainties is a step, a clock moved by
// other means (by hand, by another program), and is left out, so that it does not swamp the
// rest. The median weighs the spans by their length: of two that disagree, the longer decides.
struct DriftFit {
    static constexpr qint64 StepLimitMs = 2000;
    static constexpr double SecondsPerDay = 86400.0;

    // The clock's gain, in seconds per second (positive: it runs fast); none with too few
    // spans.
    std::optional<double> gain;
    double gainUncertainty = 0.0;
    int spans = 0; // the spans it rests on
    int syncs = 0; // the syncs those spans begin and end with
    int steps = 0; // spans left out as steps

    double secondsPerDay() const { return gain.value_or(0.0) * SecondsPerDay; }
    double ppm() const { return gain.value_or(0.0) * 1e6; }
    double uncertaintySecondsPerDay() const { return gainUncertainty * SecondsPerDay; }

    // The records in the order they were appended.
    static DriftFit fit(const QList<SyncRecord>& records);
};

} // namespace quellmoor::log
