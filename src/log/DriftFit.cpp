#include "DriftFit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quellmoor::log {

namespace {
using Span = DriftFitter::Span;

bool beyondAnyQuartz(const Span& span);

// A step whatever the other spans say.
bool implausible(const Span& span) {
    return span.offByYears || beyondAnyQuartz(span);
}

// The rate below and above which lie equal lengths of the plausible spans.
double weightedMedianRate(const std::vector<Span>& spans) {
    std::vector<std::pair<double, double>> rates; // the rate, the length
    rates.reserve(spans.size());
    double total = 0;
    for (const Span& span : spans) {
        if (implausible(span))
            continue;
        rates.emplace_back(span.rate(), span.seconds);
        total += span.seconds;
    }
    std::sort(rates.begin(), rates.end());
    double below = 0;
    for (const auto& [rate, seconds] : rates) {
        below += seconds;
        if (below * 2 >= total)
            return rate;
    }
    return rates.empty() ? 0.0 : rates.back().first;
}

// Further off than a clock running at the given rate explains.
bool beyond(const Span& span, double rate) {
    const double expectedMs = rate * span.seconds * 1000.0;
    return std::fabs(span.offsetMs - expectedMs) > DriftFit::StepLimitMs + span.uncertaintyMs;
}

// No quartz clock runs off as fast, whichever way.
bool beyondAnyQuartz(const Span& span) {
    const double most = DriftFit::MostPpm * 1e-6;
    return beyond(span, std::clamp(span.rate(), -most, most));
}

bool isStep(const Span& span, double medianRate) {
    return implausible(span) || beyond(span, medianRate);
}
} // namespace

void DriftFitter::add(const SyncRecord& record) {
    const std::int64_t index = index_++;
    if (!record.offsetMs)
        return;
    const std::int64_t utcMs = record.utc.time_since_epoch().count();
    lastReading_ = Reading{index, utcMs, *record.offsetMs, record.uncertaintyMs,
                           bounds_.admits(utcMs + *record.offsetMs)};
    if (record.clockSet) {
        close();
        anchor_ = lastReading_;
        lastReading_.reset();
    }
}

// From each sync that set the clock to the last reading before the clock was set again.
void DriftFitter::close() {
    if (!anchor_ || !lastReading_)
        return;
    const Reading& start = *anchor_;
    const Reading& end = *lastReading_;
    const double seconds = double(end.utcMs - start.utcMs) / 1000.0;
    // A clock moved back by other means can make a span run backwards: it tells nothing.
    if (seconds <= 0)
        return;
    spans_.push_back({seconds, double(end.offsetMs), float(start.uncertaintyMs + end.uncertaintyMs),
                      !start.admitted || !end.admitted, start.index == lastSpanEnd_});
    lastSpanEnd_ = end.index;
}

DriftFit DriftFitter::finish() {
    close();
    anchor_.reset();
    lastReading_.reset();
    const std::vector<Span>& spans = spans_;
    DriftFit drift;
    if (spans.empty())
        return drift;
    const double median = weightedMedianRate(spans);
    double seconds = 0, offsetMs = 0, varianceMs = 0;
    bool previousTaken = false;
    for (const Span& span : spans) {
        const bool step = isStep(span, median);
        if (step) {
            ++drift.steps;
        } else {
            ++drift.spans;
            seconds += span.seconds;
            offsetMs += span.offsetMs;
            varianceMs += double(span.uncertaintyMs) * span.uncertaintyMs;
            drift.syncs += span.joinsPrevious && previousTaken ? 1 : 2;
        }
        previousTaken = !step;
    }
    if (drift.spans == 0) {
        drift.verdict = DriftFit::Verdict::AllSteps;
        return drift;
    }
    drift.gainUncertainty = std::sqrt(varianceMs) / 1000.0 / seconds;
    if (drift.gainUncertainty * 1e6 > DriftFit::MostPpm) {
        drift.verdict = DriftFit::Verdict::TooShort;
        return drift;
    }
    drift.verdict = DriftFit::Verdict::Told;
    // The offset is the server's clock less this one's: a clock that runs fast is found behind.
    drift.gain = -offsetMs / 1000.0 / seconds;
    return drift;
}

DriftFit DriftFit::fit(const std::vector<SyncRecord>& records, const ReadingBounds& bounds) {
    DriftFitter fitter(bounds);
    for (const SyncRecord& record : records)
        fitter.add(record);
    return fitter.finish();
}

} // namespace quellmoor::log
