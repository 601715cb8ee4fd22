#pragma once

#include "log/SyncRecord.h"

#include <QFontMetrics>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <utility>

class QPainter;

#include <optional>

namespace quellmoor::window {

// One sync as the chart shows it, held small, so that a history of a million syncs fits.
struct ChartMark {
    qint64 utcMs = 0;
    qint64 offsetMs = 0; // when it read the time
    qint32 uncertaintyMs = 0;
    quint8 outcomeCode = 0;
    bool readTheTime = false;
    bool clockSet = false;

    static ChartMark of(const log::SyncRecord& record);
    std::optional<qint64> offset() const {
        return readTheTime ? std::optional<qint64>(offsetMs) : std::nullopt;
    }
    log::SyncOutcome outcome() const { return log::SyncOutcome(outcomeCode); }
    bool failed() const;
};

// The offsets the syncs found, over time: each reading a dot (filled where it set the clock)
// with its uncertainty as a bar, the failed syncs as crosses, in the strip below the chart
// when they read no time. Instead of the chart it can show a message. Where there are more
// syncs than the plot has pixel columns, each column shows what its syncs come to: the range
// of their offsets and uncertainties, filled where one set the clock, a cross where one failed
// without a reading; so a long history is drawn in the time of a short one. A stop of Tab,
// which a screen reader hears as a chart with a name and a description of what it shows.
class HistoryChart : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget* parent = nullptr);

    void setRecords(const QList<log::SyncRecord>& records);
    void setMarks(QList<ChartMark> marks);
    void setMessage(const QString& message);
    QString message() const { return message_; }
    const QList<ChartMark>& marks() const { return marks_; }

    // Where a tick's label goes: centred under the tick, but moved in to stay whole inside a
    // chart `chartWidth` wide, as the last tick often sits near the right edge.
    static QRectF tickLabelRect(const QFontMetrics& metrics, const QString& text, double x,
                                double top, double chartWidth);

    // The times the axis spans, in ms since the epoch, for syncs from firstMs to lastMs, and
    // where its ticks go on an axis axisWidth wide, their labels written with metrics.
    static std::pair<double, double> timeSpan(qint64 firstMs, qint64 lastMs);
    struct TimeTicks {
        qint64 stepMs;
        QList<qint64> at;
    };
    static TimeTicks timeTicks(double lowMs, double highMs, const QFontMetrics& metrics,
                               double axisWidth);

    // Where the parts around the plot go at the chart's size: the legend's entries (a mark and
    // its text each), and the upright box the offset axis's title is turned into.
    struct Parts {
        QRectF plot;
        QList<QRectF> legend;
        QRectF offsetTitle;
    };
    Parts parts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawFocus(QPainter& painter) const;

    QList<ChartMark> marks_;
    QString message_;
    // Of every mark, worked out once: the paint only maps them.
    double firstMs_ = 0, lastMs_ = 0;
    double lowSeconds_ = 0, highSeconds_ = 0;
};

} // namespace quellmoor::window
