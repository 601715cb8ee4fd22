#pragma once

#include "log/SyncRecord.h"

#include <QFontMetrics>
#include <QList>
#include <QRectF>
#include <QWidget>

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
// without a reading; so a long history is drawn in the time of a short one.
class HistoryChart : public QWidget {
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ChartMark> marks_;
    QString message_;
    // Of every mark, worked out once: the paint only maps them.
    double firstMs_ = 0, lastMs_ = 0;
    double lowSeconds_ = 0, highSeconds_ = 0;
};

} // namespace quellmoor::window
