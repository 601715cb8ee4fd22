#include "HistoryDescription.h"

#include "WindowTexts.h"
#include "log/HistorySummary.h"
#include "log/LogTexts.h"

#include <algorithm>

namespace quellmoor::window {

namespace Texts = HistoryWindowTexts;

namespace {
constexpr int SecondsDecimals = 3;

QString timeText(const QDateTime& utc) {
    return utc.toString(log::HistoryTexts::TimeFormat);
}

// The sign is always written: a reader hears "plus" and "minus", not a bare number.
QString offsetAt(const log::SyncRecord& record) {
    const double seconds = *record.offsetMs / 1000.0;
    QString number = QString::number(seconds, 'f', SecondsDecimals);
    if (*record.offsetMs >= 0)
        number.prepend(u'+');
    return QString(Texts::OffsetAt).arg(number, timeText(record.utc));
}

QString extremes(const QList<log::SyncRecord>& records) {
    const log::SyncRecord* highest = nullptr;
    const log::SyncRecord* lowest = nullptr;
    for (const log::SyncRecord& record : records) {
        if (!record.offsetMs)
            continue;
        if (!highest || *record.offsetMs > *highest->offsetMs)
            highest = &record;
        if (!lowest || *record.offsetMs < *lowest->offsetMs)
            lowest = &record;
    }
    if (!highest)
        return Texts::NoOffset;
    if (highest == lowest)
        return QString(Texts::OnlyOffset).arg(offsetAt(*highest));
    return QString(Texts::HighestAndLowest).arg(offsetAt(*highest), offsetAt(*lowest));
}
} // namespace

QString describeChart(const QList<log::SyncRecord>& records) {
    if (records.isEmpty())
        return {};
    const auto [first, last] = std::minmax_element(
        records.begin(), records.end(),
        [](const log::SyncRecord& a, const log::SyncRecord& b) { return a.utc < b.utc; });
    QStringList sentences{
        QString(Texts::ChartShows)
            .arg(QString::number(records.size()), timeText(first->utc), timeText(last->utc)),
        extremes(records)};
    const auto failures = std::count_if(records.begin(), records.end(), log::failed);
    if (failures > 0)
        sentences << QString(Texts::FailedMarked).arg(failures);
    return sentences.join(u' ');
}

} // namespace quellmoor::window
