#include "HistoryDescription.h"

#include "WindowTexts.h"
#include "base/QtTextBridge.h"
#include "log/LogTexts.h"

#include <QDateTime>

namespace quellmoor::window {

namespace Texts = HistoryWindowTexts;

namespace {
constexpr int SecondsDecimals = 3;

QString timeText(qint64 utcMs) {
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC)
        .toString(base::fromUtf8(log::HistoryTexts::TimeFormat));
}

// The sign is always written: a reader hears "plus" and "minus", not a bare number.
QString offsetAt(const ChartMark& mark) {
    const double seconds = double(mark.offsetMs) / 1000.0;
    QString number = QString::number(seconds, 'f', SecondsDecimals);
    if (mark.offsetMs >= 0)
        number.prepend(u'+');
    return QString(Texts::OffsetAt).arg(number, timeText(mark.utcMs));
}

// What the description rests on, gathered in one pass: the earliest and the latest sync (the
// history need not be in order), the first of the highest and of the lowest readings, and the
// failures.
struct Tally {
    const ChartMark* first = nullptr;
    const ChartMark* last = nullptr;
    const ChartMark* highest = nullptr;
    const ChartMark* lowest = nullptr;
    qsizetype failures = 0;

    void add(const ChartMark& mark) {
        if (!first || mark.utcMs < first->utcMs)
            first = &mark;
        if (!last || mark.utcMs >= last->utcMs)
            last = &mark;
        if (mark.failed())
            ++failures;
        if (!mark.readTheTime)
            return;
        if (!highest || mark.offsetMs > highest->offsetMs)
            highest = &mark;
        if (!lowest || mark.offsetMs < lowest->offsetMs)
            lowest = &mark;
    }
};

QString extremes(const Tally& tally) {
    if (!tally.highest)
        return Texts::NoOffset;
    if (tally.highest == tally.lowest)
        return QString(Texts::OnlyOffset).arg(offsetAt(*tally.highest));
    return QString(Texts::HighestAndLowest).arg(offsetAt(*tally.highest), offsetAt(*tally.lowest));
}
} // namespace

QString describeChart(const QList<ChartMark>& marks) {
    if (marks.isEmpty())
        return {};
    Tally tally;
    for (const ChartMark& mark : marks)
        tally.add(mark);
    const QString shows = marks.size() == 1
                              ? QString(Texts::ChartShowsOne).arg(timeText(tally.first->utcMs))
                              : QString(Texts::ChartShows)
                                    .arg(QString::number(marks.size()),
                                         timeText(tally.first->utcMs), timeText(tally.last->utcMs));
    QStringList sentences{shows, extremes(tally)};
    if (tally.failures > 0)
        sentences << QString(Texts::FailedMarked).arg(tally.failures);
    return sentences.join(u' ');
}

} // namespace quellmoor::window
