#pragma once

#include "log/SyncRecord.h"

#include <QFontMetrics>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <utility>

class QPainter;

namespace quellmoor::window {

// The offsets the syncs found, over time: each reading a dot (filled where it set the clock)
// with its uncertainty as a bar, the failed syncs as crosses, in the strip below the chart
// when they read no time. Instead of the chart it can show a message. A stop of Tab, which a
// screen reader hears as a chart with a name and a description of what it shows.
class HistoryChart : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget* parent = nullptr);

    void setRecords(const QList<log::SyncRecord>& records);
    void setMessage(const QString& message);
    QString message() const { return message_; }
    const QList<log::SyncRecord>& records() const { return records_; }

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

    QList<log::SyncRecord> records_;
    QString message_;
};

} // namespace quellmoor::window
