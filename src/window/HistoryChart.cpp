/*
 * Draws the syncs as a chart: clock offset over UTC time, with uncertainty bars, a strip of
 * crosses for syncs that read no time, and a legend. Records are reduced to marks, whose extremes
 * are gathered once when they are set; a message replaces the marks and is shown only while there
 * are none. Each paint lays out the legend first, then the plot below it, then builds a scale from
 * the extremes, which the axes and marks share. Up to one sync per pixel of plot width is drawn
 * singly; beyond that, syncs are merged by pixel column. Static helpers do the tick and label
 * arithmetic.
 */
#include "HistoryChart.h"

#include "WindowTexts.h"

#include <QAccessibleWidget>
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace quellmoor::window {

namespace Texts = HistoryWindowTexts;
using namespace Qt::StringLiterals;

namespace {
// Room around the plot for the axes' numbers and titles, the legend and the failures' strip.
constexpr int LeftRoom = 78;
constexpr int RightRoom = 24;
constexpr int TopRoom = 40;
constexpr int StripHeight = 18;
// From the plot's lower edge down: 6 to the strip, the strip's 18, 4 to the labels, two label
// lines, then the title's line and 4 more. With 16 pixel lines that is 6 + 18 + 4 + 32 + 20 = 80.
constexpr int BottomRoom = 62 + StripHeight;
constexpr int MarkRadius = 4;
constexpr int MostTicks = 7;
constexpr qint64 SecondMs = 1000;
constexpr qint64 MinuteMs = 60 * SecondMs;
constexpr qint64 HourMs = 60 * MinuteMs;
constexpr qint64 DayMs = 24 * HourMs;
// The axis fits the syncs, so that syncs seconds apart stand apart; a single sync sits in the
// middle of a minute.
constexpr qint64 ShortestSpanMs = MinuteMs;
// Keeps the offset axis from shrinking to nothing when the readings agree, since Scale divides by
// the span and niceStep takes the logarithm of a fifth of it.
constexpr double SmallestOffsetSpan = 1.0; // seconds

const QColor Ink(0x30, 0x30, 0x30);
const QColor Grid(0xe4, 0xe8, 0xee);
const QColor ZeroLine(0x90, 0x98, 0xa4);
const QColor Reading(0x1f, 0x6f, 0xb2);
const QColor Trace(0xa9, 0xc8, 0xe6);
const QColor UncertaintyBar(0x8d, 0xb4, 0xdb);
const QColor Failure(0xc6, 0x28, 0x28);

// Must stay in ascending order: timeStep takes the first step that fits, and goes on from the last
// one for longer spans.
constexpr std::array<qint64, 23> TimeSteps{
    10 * SecondMs, 15 * SecondMs, 30 * SecondMs, MinuteMs,    2 * MinuteMs, 5 * MinuteMs,
    10 * MinuteMs, 15 * MinuteMs, 30 * MinuteMs, HourMs,      2 * HourMs,   3 * HourMs,
    6 * HourMs,    12 * HourMs,   DayMs,         2 * DayMs,   7 * DayMs,    14 * DayMs,
    30 * DayMs,    91 * DayMs,    182 * DayMs,   365 * DayMs, 730 * DayMs};

// 1, 2 or 5 times a power of ten, at least raw.
double niceStep(double raw) {
    // Raw must be above zero. For 0.3 the power is 0.1, and 0.1 and 0.2 are too small, so the step
    // is 0.5.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * power)
            return factor * power;
    }
    // Reached when raw lies between 5 and 10 times the power: 7 gives 10.
    return 10.0 * power;
}

// The finest step that divides the span into no more than mostTicks whole steps. An hour with 7
// allowed skips 5 minutes, which gives 12, and takes 10 minutes, which gives 6. mostTicks must be
// at least 1, as it is a divisor below.
qint64 timeStep(qint64 spanMs, int mostTicks) {
    for (qint64 step : TimeSteps) {
        if (spanMs / step <= mostTicks)
            return step;
    }
    // Past the table the step is a multiple of its last entry. A span of 20 such entries with 7
    // ticks allowed gives 20 / 7 + 1 = 3 entries per step, so 6 whole steps.
    return TimeSteps.back() * (spanMs / TimeSteps.back() / mostTicks + 1);
}

QLatin1StringView tickFormat(qint64 step) {
    return step < MinuteMs ? Texts::SecondFormat : Texts::HourFormat;
}

// Scale divides by the span, so low must be below high; timeRange and offsetRange both see to that
// by widening a span that is too short.
struct Range {
    double low, high;
    double span() const { return high - low; }
};

// Maps the records' times and offsets onto the plot's pixels.
class Scale {
public:
    Scale(const QRectF& plot, Range timeMs, Range seconds)
        : plot_(plot), time_(timeMs), seconds_(seconds) {}
    double x(double ms) const {
        return plot_.left() + (ms - time_.low) / time_.span() * plot_.width();
    }
    // Pixels count downwards, so the offset is measured up from the plot's lower edge and larger
    // offsets stand higher.
    double y(double seconds) const {
        return plot_.bottom() - (seconds - seconds_.low) / seconds_.span() * plot_.height();
    }
    Range time() const { return time_; }
    Range seconds() const { return seconds_; }
    const QRectF& plot() const { return plot_; }

private:
    QRectF plot_;
    Range time_, seconds_;
};

// Takes the padding from HistoryChart::timeSpan, so that the painted axis and other callers of
// that function agree. Milliseconds since the epoch fit a double exactly, so the casts lose
// nothing.
Range timeRange(double firstMs, double lastMs) {
    const auto [low, high] = HistoryChart::timeSpan(qint64(firstMs), qint64(lastMs));
    return {low, high};
}

// Every reading with its uncertainty, and zero, on whole steps of the axis.
Range offsetRange(double low, double high, double* step) {
    // A short span is widened about its middle, which keeps the readings centred. With low and
    // high both 0 it becomes -0.5 to 0.5, the step 0.2, and the axis runs from -0.6 to 0.6.
    if (high - low < SmallestOffsetSpan) {
        const double middle = (high + low) / 2;
        low = middle - SmallestOffsetSpan / 2;
        high = middle + SmallestOffsetSpan / 2;
    }
    *step = niceStep((high - low) / 5);
    // Rounded outwards, so that the first and last grid lines are the plot's edges: -3 to 14 has
    // the step 5 and becomes -5 to 15.
    return {std::floor(low / *step) * *step, std::ceil(high / *step) * *step};
}

QString secondsText(double seconds, double step) {
    // Just enough decimals to tell neighbouring ticks apart: a step of 0.2 needs one, a step of 5
    // none.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step)));
    return QString::number(seconds, 'f', decimals);
}

void drawOffsetAxis(QPainter& painter, const Scale& scale, double step, const QRectF& title) {
    const QRectF& plot = scale.plot();
    const QFontMetrics metrics = painter.fontMetrics();
    // Adding the step repeatedly gathers rounding errors; the extra half step keeps the topmost
    // line from being lost to them.
    for (double value = scale.seconds().low; value <= scale.seconds().high + step / 2;
         value += step) {
        const double y = scale.y(value);
        // For the same reason the zero line may come out as a tiny value instead of 0. Anything
        // within half a step counts as zero and is printed as 0.0, which also avoids a label with
        // a minus sign.
        const bool zero = std::fabs(value) < step / 2;
        painter.setPen(QPen(zero ? ZeroLine : Grid, zero ? 1.5 : 1.0));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Ink);
        const QString text = secondsText(zero ? 0.0 : value, step);
        painter.drawText(QRectF(0, y - metrics.height(), plot.left() - 6, 2 * metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
    painter.save();
    // The origin moves to the title's centre before the turn, so the rectangle below is centred on
    // 0 with the title's width and height swapped.
    painter.translate(title.center());
    painter.rotate(-90);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(-title.height() / 2, -title.width() / 2, title.height(), title.width()),
                     Qt::AlignCenter, Texts::OffsetAxis);
    // Undoes the shift, the turn and the bold font together; the drawing that follows relies on
    // plain widget coordinates.
    painter.restore();
}

// The argument bottom is the lower edge of the failures' strip, not of the plot: the grid lines
// end at the plot while the labels start below the strip.
void drawTimeAxis(QPainter& painter, const Scale& scale, double bottom) {
    const QRectF& plot = scale.plot();
    const HistoryChart::TimeTicks ticks = HistoryChart::timeTicks(
        scale.time().low, scale.time().high, painter.fontMetrics(), plot.width());
    const qint64 step = ticks.stepMs;
    const int lineHeight = painter.fontMetrics().height();
    // Starts as a null date, which equals no tick's day, so the first label carries its date.
    QDate previousDay;
    for (qint64 ms : ticks.at) {
        const double x = scale.x(double(ms));
        painter.setPen(Grid);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(Ink);
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        QString text;
        if (step < DayMs) {
            text = utc.toString(tickFormat(step));
            // With steps under a day the date goes on a second line, and only where the day
            // changes. Steps of a day or more show the date alone.
            if (utc.date() != previousDay)
                text += u'\n' + utc.toString(Texts::DayFormat);
        } else {
            text = utc.toString(Texts::DayFormat);
        }
        previousDay = utc.date();
        painter.drawText(HistoryChart::tickLabelRect(painter.fontMetrics(), text, x, bottom + 4,
                                                     painter.device()->width()),
                         Qt::AlignHCenter, text);
    }
    QFont bold = painter.font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    // Two label lines are left free above the title even when the labels take only one, so the
    // title keeps its place as the step changes.
    painter.drawText(QRectF(plot.left(), bottom + 4 + 2 * lineHeight, plot.width(), lineHeight + 4),
                     Qt::AlignCenter, Texts::TimeAxis);
    painter.restore();
}

void drawCross(QPainter& painter, QPointF at) {
    painter.setPen(QPen(Failure, 2.0));
    const double r = MarkRadius;
    painter.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
    painter.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
}

void drawDot(QPainter& painter, QPointF at, bool filled, bool failed) {
    const QColor colour = failed ? Failure : Reading;
    painter.setPen(QPen(colour, 1.8));
    // A hollow mark is filled with white, so that the trace and the bar drawn before it do not
    // show through.
    painter.setBrush(filled ? QBrush(colour) : QBrush(Qt::white));
    painter.drawEllipse(at, MarkRadius, MarkRadius);
    // Later paths and rectangles would be filled with a brush left behind here.
    painter.setBrush(Qt::NoBrush);
}

void drawBar(QPainter& painter, double x, double top, double bottom) {
    painter.setPen(QPen(UncertaintyBar, 1.2));
    painter.drawLine(QPointF(x, top), QPointF(x, bottom));
    painter.drawLine(QPointF(x - 3, top), QPointF(x + 3, top));
    painter.drawLine(QPointF(x - 3, bottom), QPointF(x + 3, bottom));
}

double seconds(qint64 ms) {
    return double(ms) / 1000.0;
}

// Three passes, so that the trace lies under the bars and the bars under the marks. The trace
// joins the readings in the order of the list and passes over syncs that read no time.
void drawReadings(QPainter& painter, const Scale& scale, const QList<ChartMark>& marks) {
    QPainterPath trace;
    for (const ChartMark& mark : marks) {
        if (!mark.readTheTime)
            continue;
        const QPointF at(scale.x(double(mark.utcMs)), scale.y(seconds(mark.offsetMs)));
        // The first point has to be a move: a line added to an empty path would start at the
        // widget's corner.
        if (trace.elementCount() == 0)
            trace.moveTo(at);
        else
            trace.lineTo(at);
    }
    painter.setPen(QPen(Trace, 1.2));
    painter.drawPath(trace);
    for (const ChartMark& mark : marks) {
        if (!mark.readTheTime)
            continue;
        drawBar(painter, scale.x(double(mark.utcMs)),
                scale.y(seconds(mark.offsetMs + mark.uncertaintyMs)),
                scale.y(seconds(mark.offsetMs - mark.uncertaintyMs)));
    }
    for (const ChartMark& mark : marks) {
        const double x = scale.x(double(mark.utcMs));
        if (mark.readTheTime)
            drawDot(painter, QPointF(x, scale.y(seconds(mark.offsetMs))), mark.clockSet,
                    mark.failed());
        else
            drawCross(painter, QPointF(x, scale.plot().bottom() + 6 + StripHeight / 2.0));
    }
}

// What the syncs that fall in one pixel column come to.
struct Column {
    // The offsets and bars below mean something only once this is true; until then their zeros
    // stand for no reading.
    bool read = false;
    qint64 lowMs = 0, highMs = 0;       // the offsets
    qint64 barLowMs = 0, barHighMs = 0; // with their uncertainties
    bool set = false, readOnly = false, failedReading = false, failure = false;

    void add(const ChartMark& mark) {
        if (!mark.readTheTime) {
            failure = true;
            return;
        }
        const qint64 barLow = mark.offsetMs - mark.uncertaintyMs;
        const qint64 barHigh = mark.offsetMs + mark.uncertaintyMs;
        // The first reading replaces the zeros. Otherwise offsets of 300 and 500 would give a
        // lowest value of 0 instead of 300.
        if (!read) {
            lowMs = highMs = mark.offsetMs;
            barLowMs = barLow;
            barHighMs = barHigh;
        }
        read = true;
        lowMs = std::min(lowMs, mark.offsetMs);
        highMs = std::max(highMs, mark.offsetMs);
        barLowMs = std::min(barLowMs, barLow);
        barHighMs = std::max(barHighMs, barHigh);
        // Both this and readOnly can become true in one column; drawColumns uses the pair to tell
        // a mixed column from a uniform one.
        set = set || mark.clockSet;
        readOnly = readOnly || !mark.clockSet;
        failedReading = failedReading || mark.failed();
    }
};

std::vector<Column> columnsOf(const Scale& scale, const QList<ChartMark>& marks) {
    const QRectF& plot = scale.plot();
    // At least one column, because columnsOf subtracts 1 from the size and an unsigned 0 would
    // wrap round.
    std::vector<Column> columns(size_t(std::max(1.0, std::ceil(plot.width()))));
    for (const ChartMark& mark : marks) {
        const double x = scale.x(double(mark.utcMs)) - plot.left();
        // A mark on the plot's right edge would land one past the end: with 658 columns, x = 658
        // is brought back to 657.
        const auto at = size_t(std::clamp(x, 0.0, double(columns.size() - 1)));
        columns[at].add(mark);
    }
    return columns;
}

// For more syncs than pixels: the number of shapes depends on the plot's width, not on the length
// of the history. The passes are layered as in drawReadings.
void drawColumns(QPainter& painter, const Scale& scale, const QList<ChartMark>& marks) {
    const std::vector<Column> columns = columnsOf(scale, marks);
    // The middle of the pixel column, as column i covers the pixels from i to i + 1.
    const double left = scale.plot().left() + 0.5;
    QPainterPath trace;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].read)
            continue;
        const QPointF low(left + double(i), scale.y(seconds(columns[i].lowMs)));
        const QPointF high(left + double(i), scale.y(seconds(columns[i].highMs)));
        if (trace.elementCount() == 0)
            trace.moveTo(low);
        else
            trace.lineTo(low);
        // Runs through both ends of the column, so the trace shows its full spread and goes on to
        // the next from the highest offset.
        trace.lineTo(high);
    }
    painter.setPen(QPen(Trace, 1.2));
    painter.drawPath(trace);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].read)
            drawBar(painter, left + double(i), scale.y(seconds(columns[i].barHighMs)),
                    scale.y(seconds(columns[i].barLowMs)));
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        const double x = left + double(i);
        if (column.read) {
            const QColor colour = column.failedReading ? Failure : Reading;
            painter.setPen(QPen(colour, 1.8));
            painter.drawLine(QPointF(x, scale.y(seconds(column.lowMs))),
                             QPointF(x, scale.y(seconds(column.highMs))));
            // Filled where one of the column's syncs set the clock.
            drawDot(painter, QPointF(x, scale.y(seconds(column.highMs))), column.set,
                    column.failedReading);
            // The lower dot is filled only if every reading in the column set the clock. A mixed
            // column thus has a filled dot at its highest offset and a hollow one at its lowest,
            // whichever syncs those were.
            drawDot(painter, QPointF(x, scale.y(seconds(column.lowMs))),
                    column.set && !column.readOnly, column.failedReading);
        }
        if (column.failure)
            drawCross(painter, QPointF(x, scale.plot().bottom() + 6 + StripHeight / 2.0));
    }
}

// The order must match the array of marks in drawLegend, which is read with the same index.
constexpr std::array<QLatin1StringView, 4> LegendTexts{Texts::ClockSet, Texts::ReadOnly,
                                                       Texts::Failed, Texts::Uncertainty};
constexpr double MarkRoom = 2 * MarkRadius + 6;
constexpr double LegendGap = 18;
constexpr double LegendRowGap = 4;
// The least the plot keeps between the axes.
constexpr int SmallestPlotWidth = 240;
constexpr int SmallestPlotHeight = 100;

// Each entry of the legend, its mark and its text, in rows above the plot from left to right;
// an entry that does not fit in a row begins the next one. A single row sits in the middle of
// the room above the plot.
QList<QRectF> legendEntries(const QFontMetrics& metrics, double left, double right) {
    QList<QRectF> entries;
    const double height = metrics.height();
    QPointF at(left, TopRoom / 2.0 - height / 2);
    for (QLatin1StringView text : LegendTexts) {
        const double width = MarkRoom + metrics.horizontalAdvance(text);
        // An entry at the start of a row stays there even if it is too wide, since moving it down
        // would gain nothing and leave an empty row.
        if (at.x() > left && at.x() + width > right)
            at = QPointF(left, at.y() + height + LegendRowGap);
        entries << QRectF(at, QSizeF(width, height));
        at.rx() += width + LegendGap;
    }
    return entries;
}

// The offset axis's title is turned on its side along the plot: the plot is at least as tall
// as the title is long.
int titleLength(const QFont& font, QLatin1StringView title) {
    // Measured in bold because the axes draw their titles in bold, which is usually wider.
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 8;
}

// The room above the plot: the legend's rows and a gap below them.
int topRoom(const QList<QRectF>& legend) {
    // Needs a legend with at least one entry. With 16 pixel text one row ends at 28, and 28 + 10
    // stays under TopRoom, so 40; two rows end at 48 and give 58.
    return std::max(TopRoom, int(std::ceil(legend.constLast().bottom())) + TopRoom / 4);
}

void drawLegend(QPainter& painter, const QList<QRectF>& entries) {
    const QFontMetrics metrics = painter.fontMetrics();
    // The samples use the plot's own drawing functions where they can, so a change to a mark shows
    // in the legend as well.
    const std::array<std::function<void(QPointF)>, 4> marks{
        [&](QPointF at) { drawDot(painter, at, true, false); },
        [&](QPointF at) { drawDot(painter, at, false, false); },
        [&](QPointF at) { drawCross(painter, at); },
        [&](QPointF at) {
            painter.setPen(QPen(UncertaintyBar, 1.2));
            painter.drawLine(at + QPointF(0, -6), at + QPointF(0, 6));
            painter.drawLine(at + QPointF(-3, -6), at + QPointF(3, -6));
            painter.drawLine(at + QPointF(-3, 6), at + QPointF(3, 6));
        }};
    for (int i = 0; i < entries.size(); ++i) {
        const QRectF& entry = entries[i];
        const double y = entry.center().y();
        marks[i](QPointF(entry.left() + MarkRadius, y));
        painter.setPen(Ink);
        // Text drawn at a point stands on its baseline, so half the ascent is added to centre it
        // on the mark.
        painter.drawText(QPointF(entry.left() + MarkRoom, y + metrics.ascent() / 2.0 - 1),
                         LegendTexts[i]);
    }
}

// Qt gives a plain widget the role of a client area, which a screen reader passes over.
QAccessibleInterface* chartAccessible(const QString& className, QObject* object) {
    // Qt asks the factory about objects of other classes too; null leaves those to the remaining
    // factories.
    if (className != QLatin1String(HistoryChart::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
}
} // namespace

ChartMark ChartMark::of(const log::SyncRecord& record) {
    ChartMark mark;
    mark.utcMs = record.utc.time_since_epoch().count();
    // Without a reading this 0 is only a filler. Since 0 is also a real offset, readTheTime has to
    // be checked before the value is used.
    mark.offsetMs = record.offsetMs.value_or(0);
    // Capped before the cast, so that a huge uncertainty becomes the largest 32-bit value, about
    // 24.8 days, and does not wrap to a negative one.
    mark.uncertaintyMs = qint32(std::min<qint64>(record.uncertaintyMs, INT32_MAX));
    mark.outcomeCode = quint8(record.outcome);
    mark.readTheTime = record.offsetMs.has_value();
    mark.clockSet = record.clockSet;
    return mark;
}

bool ChartMark::failed() const {
    // Any other outcome counts as failed, including one added to the enumeration later. A failed
    // sync may still have a reading; it is then drawn as a red dot, not as a cross.
    return outcome() != log::SyncOutcome::Completed && outcome() != log::SyncOutcome::Queried;
}

HistoryChart::HistoryChart(QWidget* parent) : QWidget(parent) {
    // A static local, so the factory is installed once however many charts are made; the comma
    // expression only supplies a value to initialise it with.
    static const bool accessibleChart = (QAccessible::installFactory(chartAccessible), true);
    Q_UNUSED(accessibleChart);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(Texts::ChartName);
}

void HistoryChart::setRecords(const QList<log::SyncRecord>& records) {
    QList<ChartMark> marks;
    marks.reserve(records.size());
    for (const log::SyncRecord& record : records)
        marks.append(ChartMark::of(record));
    setMarks(std::move(marks));
}

void HistoryChart::setMarks(QList<ChartMark> marks) {
    marks_ = std::move(marks);
    message_.clear();
    // Starting from 0 rather than from the first reading keeps the zero line on the axis.
    lowSeconds_ = highSeconds_ = 0;
    // The loop below looks for the extremes itself, so the range does not depend on the marks
    // being sorted. The zeros of an empty list are not used, as paintEvent returns before it needs
    // them.
    firstMs_ = lastMs_ = marks_.isEmpty() ? 0.0 : double(marks_.constFirst().utcMs);
    for (const ChartMark& mark : marks_) {
        firstMs_ = std::min(firstMs_, double(mark.utcMs));
        lastMs_ = std::max(lastMs_, double(mark.utcMs));
        // A sync without a reading has widened the time range above, so its cross has a place, but
        // its filler offset must not touch the offset range.
        if (!mark.readTheTime)
            continue;
        lowSeconds_ = std::min(lowSeconds_, seconds(mark.offsetMs - mark.uncertaintyMs));
        highSeconds_ = std::max(highSeconds_, seconds(mark.offsetMs + mark.uncertaintyMs));
    }
    update();
}

void HistoryChart::setMessage(const QString& message) {
    // The marks have to go, because paintEvent shows the message only when there are none.
    marks_.clear();
    message_ = message;
    update();
}

std::pair<double, double> HistoryChart::timeSpan(qint64 firstMs, qint64 lastMs) {
    const double span = double(lastMs - firstMs);
    // Either 4 percent on each side or whatever fills the span up to a minute. A single sync gets
    // 30 seconds each side; syncs 50 seconds apart get 5, making 60; an hour gets 144 seconds each
    // side.
    const double pad = std::max(span * 0.04, (ShortestSpanMs - span) / 2.0);
    return {firstMs - pad, lastMs + pad};
}

// As many ticks as their labels leave room for, up to MostTicks: a time with seconds is wider.
HistoryChart::TimeTicks HistoryChart::timeTicks(double lowMs, double highMs,
                                                const QFontMetrics& metrics, double axisWidth) {
    const auto span = qint64(highMs - lowMs);
    qint64 step = timeStep(span, MostTicks);
    // The digits of the sample are all turned into 0, so the measured width does not hang on which
    // digits the sample time happens to have.
    const QString widest = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)
                               .toString(tickFormat(step))
                               .replace(QRegularExpression(QStringLiteral("\\d")), u"0"_s);
    // At least 1, since timeStep divides by it. A 300 pixel axis with 60 pixel labels has room for
    // 300 / 72 = 4, so the step is chosen again for 4.
    const int room = std::max(1, int(axisWidth / (metrics.horizontalAdvance(widest) + 12)));
    if (room < MostTicks)
        step = timeStep(span, room);
    TimeTicks ticks{step, {}};
    // Starts at the first multiple of the step since the epoch that is not before the axis, so
    // ticks fall on round UTC times, such as full hours, and not at odd distances from the first
    // sync.
    for (qint64 ms = qint64(std::ceil(lowMs / double(step))) * step; ms <= highMs; ms += step)
        ticks.at << ms;
    return ticks;
}

QRectF HistoryChart::tickLabelRect(const QFontMetrics& metrics, const QString& text, double x,
                                   double top, double chartWidth) {
    const QRect lines = metrics.boundingRect(QRect(), Qt::AlignHCenter, text);
    const double width = lines.width() + 2.0;
    // Centred on the tick but pushed inwards at the chart's edges. The inner max keeps the upper
    // bound from dropping below 0 when the label is wider than the chart, which std::clamp does
    // not allow.
    const double left = std::clamp(x - width / 2, 0.0, std::max(0.0, chartWidth - width));
    return QRectF(left, top, width, lines.height());
}

QSize HistoryChart::sizeHint() const {
    return {760, 400};
}

// Small enough for a small screen, large enough that the legend, the axes and their titles
// stay whole: the window scrolls when it is smaller still.
QSize HistoryChart::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    int widestEntry = 0;
    for (QLatin1StringView text : LegendTexts)
        widestEntry = std::max(widestEntry, int(MarkRoom) + metrics.horizontalAdvance(text));
    const int plotWidth =
        std::max({SmallestPlotWidth, widestEntry, titleLength(font(), Texts::TimeAxis)});
    const int width = LeftRoom + plotWidth + RightRoom;
    // Laid out at the narrowest width, where the legend breaks into the most rows, so the height
    // allows for them.
    const QList<QRectF> legend = legendEntries(metrics, LeftRoom, LeftRoom + plotWidth);
    const int plotHeight = std::max(SmallestPlotHeight, titleLength(font(), Texts::OffsetAxis));
    return {width, topRoom(legend) + plotHeight + BottomRoom};
}

HistoryChart::Parts HistoryChart::parts() const {
    Parts parts;
    // The legend comes first: its number of rows depends on the width and decides where the plot
    // begins.
    parts.legend = legendEntries(fontMetrics(), LeftRoom, width() - RightRoom);
    parts.plot = QRectF(rect()).adjusted(LeftRoom, topRoom(parts.legend), -RightRoom, -BottomRoom);
    parts.offsetTitle = QRectF(4, parts.plot.top(), 20, parts.plot.height());
    return parts;
}

void HistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    if (marks_.isEmpty()) {
        painter.setPen(Ink);
        QFont larger = painter.font();
        larger.setPointSizeF(larger.pointSizeF() * 1.25);
        painter.setFont(larger);
        painter.drawText(rect().adjusted(40, 20, -40, -20), Qt::AlignCenter | Qt::TextWordWrap,
                         message_);
        drawFocus(painter);
        return;
    }
    const Parts parts = this->parts();
    const QRectF plot = parts.plot;
    double offsetStep = 1;
    const Range offsets = offsetRange(lowSeconds_, highSeconds_, &offsetStep);
    const Scale scale(plot, timeRange(firstMs_, lastMs_), offsets);
    drawOffsetAxis(painter, scale, offsetStep, parts.offsetTitle);
    const double stripBottom = plot.bottom() + 6 + StripHeight;
    drawTimeAxis(painter, scale, stripBottom);
    painter.setPen(QPen(ZeroLine, 1.0));
    painter.drawRect(plot);
    painter.setPen(Failure);
    painter.drawText(QRectF(0, plot.bottom() + 6, plot.left() - 6, StripHeight),
                     Qt::AlignRight | Qt::AlignVCenter, Texts::Failed);
    painter.setPen(ZeroLine);
    painter.drawText(plot.adjusted(6, 4, -6, -4), Qt::AlignRight | Qt::AlignTop, Texts::Behind);
    // Wider than the plot by a mark's radius and 2 more, so marks on the edge stay whole, and
    // reaching down past the strip so that the crosses are not cut off.
    painter.setClipRect(QRectF(plot.left() - MarkRadius - 2, plot.top() - MarkRadius - 2,
                               plot.width() + 2 * MarkRadius + 4, stripBottom - plot.top() + 8));
    // The limit is one sync per pixel of width: a plot 658 pixels wide draws 658 syncs singly and
    // merges 659.
    if (marks_.size() <= qsizetype(plot.width()))
        drawReadings(painter, scale, marks_);
    else
        drawColumns(painter, scale, marks_);
    // The legend and the focus frame lie outside the clipped area and would vanish if it stayed
    // on.
    painter.setClipping(false);
    drawLegend(painter, parts.legend);
    drawFocus(painter);
}

// A keyboard user sees where the focus is: a dotted frame just inside the chart's edge.
void HistoryChart::drawFocus(QPainter& painter) const {
    if (!hasFocus())
        return;
    painter.setPen(QPen(Ink, 1.0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The half pixel puts the one pixel line on pixel centres, so that antialiasing does not smear
    // it over two rows.
    painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

} // namespace quellmoor::window
