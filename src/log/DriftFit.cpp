#include "DriftFit.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace quellmoor::log {

namespace {
struct Span {
    qsizetype from, to; // indices of the records
    double seconds;
    double offsetMs;
    double uncertaintyMs;
    double rate() const { return offsetMs / 1000.0 / seconds; }
};

Span spanOf(const QList<SyncRecord>& records, qsizetype from, qsizetype to) {
    const SyncRecord& start = records.at(from);
    const SyncRecord& end = records.at(to);
    return {from, to, double(start.utc.msecsTo(end.utc)) / 1000.0, double(*end.offsetMs),
            double(start.uncertaintyMs + end.uncertaintyMs)};
}

// From each sync that set the clock to the last reading before the clock was set again.
QList<Span> spansOf(const QList<SyncRecord>& records) {
    QList<Span> spans;
    constexpr qsizetype None = -1;
    qsizetype anchor = None, lastReading = None;
    const auto close = [&] {
        if (anchor != None && lastReading != None) {
            const Span span = spanOf(records, anchor, lastReading);
            // A clock moved back by other means can make a span run backwards: it tells nothing.
            if (span.seconds > 0)
                spans.append(span);
        }
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        const SyncRecord& record = records.at(i);
        if (!record.offsetMs)
            continue;
        lastReading = i;
        if (record.clockSet) {
            close();
            anchor = i;
            lastReading = None;
        }
    }
    close();
    return spans;
}

// The rate below and above which lie equal lengths of the spans.
double weightedMedianRate(QList<Span> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.rate() < b.rate(); });
    double total = 0;
    for (const Span& span : spans)
        total += span.seconds;
    double below = 0;
    for (const Span& span : spans) {
        below += span.seconds;
        if (below * 2 >= total)
            return span.rate();
    }
    return spans.constLast().rate();
}

bool isStep(const Span& span, double medianRate) {
    const double expectedMs = medianRate * span.seconds * 1000.0;
    return std::fabs(span.offsetMs - expectedMs) > DriftFit::StepLimitMs + span.uncertaintyMs;
}
} // namespace

DriftFit DriftFit::fit(const QList<SyncRecord>& records) {
    DriftFit drift;
    const QList<Span> spans = spansOf(records);
    if (spans.isEmpty())
        return drift;
    const double median = weightedMedianRate(spans);
    double seconds = 0, offsetMs = 0, varianceMs = 0;
    QSet<qsizetype> syncs;
    for (const Span& span : spans) {
        if (isStep(span, median)) {
            ++drift.steps;
            continue;
        }
        ++drift.spans;
        seconds += span.seconds;
        offsetMs += span.offsetMs;
        varianceMs += span.uncertaintyMs * span.uncertaintyMs;
        syncs.insert(span.from);
        syncs.insert(span.to);
    }
    drift.syncs = int(syncs.size());
    if (drift.spans == 0)
        return drift;
    // The offset is the server's clock less this one's: a clock that runs fast is found behind.
    drift.gain = -offsetMs / 1000.0 / seconds;
    drift.gainUncertainty = std::sqrt(varianceMs) / 1000.0 / seconds;
    return drift;
}

} // namespace quellmoor::log
