#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "log/SyncHistory.h"
#include "window/FrmHistory.h"
#include "window/HistoryChart.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <sys/stat.h>
#include <unistd.h>

namespace base = quellmoor::base;
using namespace quellmoor::log;
using namespace quellmoor::window;

namespace {
constexpr qint64 HourMs = 3'600'000;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Three days of hourly syncs of a clock that gains 62 ms an hour: the clock is set once the
// offset reaches half a second, the readings scatter by up to 150 ms, and three syncs fail.
QList<SyncRecord> threeDays() {
    QList<SyncRecord> records;
    const QDateTime start(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
    qint64 errorMs = 0;
    for (int hour = 0; hour < 72; ++hour) {
        SyncRecord record;
        record.utc = base::toUtcTime(start.addMSecs(hour * HourMs + (hour * 7919) % 60'000));
        record.server = base::toUtf8(QStringLiteral("time-%1.example.org").arg(hour % 3));
        errorMs += 62;
        if (hour == 17 || hour == 40 || hour == 55) {
            record.outcome = hour == 55 ? SyncOutcome::ConnectionFailed : SyncOutcome::TimedOut;
            records.append(record);
            continue;
        }
        const qint64 roundTrip = 40 + (hour * 37) % 80;
        record.outcome = SyncOutcome::Completed;
        record.roundTripMs = roundTrip;
        record.offsetMs = -errorMs + ((hour * 53) % 301) - 150;
        record.uncertaintyMs = 500 + roundTrip / 2;
        record.clockSet = std::abs(*record.offsetMs) >= 500;
        if (record.clockSet)
            errorMs = 0;
        records.append(record);
    }
    return records;
}

QByteArray linesOf(const QList<SyncRecord>& records) {
    QByteArray text;
    for (const SyncRecord& record : records)
        text += QByteArray::fromStdString(SyncHistory::lineOf(record));
    return text;
}

// Pixels of the picture near the colour, as the chart paints its marks.
int pixelsLike(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 &&
                std::abs(pixel.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

// The largest reading each way, as a screen reader is told it: signed seconds and the time.
QString largestOffset(const QList<SyncRecord>& records, bool positive) {
    const SyncRecord* largest = nullptr;
    for (const SyncRecord& record : records) {
        if (record.offsetMs && (!largest || (positive ? *record.offsetMs > *largest->offsetMs
                                                      : *record.offsetMs < *largest->offsetMs)))
            largest = &record;
    }
    return QStringLiteral("%1%2 s at %3")
        .arg(*largest->offsetMs >= 0 ? QStringLiteral("+") : QString())
        .arg(*largest->offsetMs / 1000.0, 0, 'f', 3)
        .arg(base::toQDateTime(largest->utc).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QList<QAccessibleInterface*> descendants(QAccessibleInterface* node) {
    QList<QAccessibleInterface*> found;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        found << child << descendants(child);
    }
    return found;
}

const QColor FailureRed(0xc6, 0x28, 0x28);
const QColor ReadingBlue(0x1f, 0x6f, 0xb2);

// Where a person can look at the pictures: the build's artefacts folder.
void keepPicture(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("QUELLMOOR_ARTIFACTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    window.grab().save(folder + u'/' + name + QStringLiteral(".png"));
}
} // namespace

class TestFrmHistory : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void chartShowsTheHistoryAndTheDrift() {
        QByteArray text = linesOf(threeDays());
        text.insert(text.indexOf('\n') + 1, "{\"utc\":\"2026-03-02T09:00:0\n");
        const QString file = path(QStringLiteral("history.jsonl"));
        QVERIFY(writeFile(file, text));
        FrmHistory window(file, nullptr);
        window.resize(820, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        keepPicture(window, QStringLiteral("history"));

        QCOMPARE(window.chart()->marks().size(), 72);
        QVERIFY(window.chart()->message().isEmpty());
        // 62 ms an hour is 1.488 s a day; the readings' scatter leaves it within its bounds.
        const DriftFit& drift = window.summary().drift;
        QVERIFY2(std::abs(drift.secondsPerDay() - 1.488) < drift.uncertaintySecondsPerDay(),
                 qPrintable(window.driftLabel()->text()));
        QVERIFY2(window.driftLabel()->text().startsWith(QStringLiteral("Drift: the clock gains ")),
                 qPrintable(window.driftLabel()->text()));
        const QString details = window.detailsLabel()->text();
        QVERIFY2(details.startsWith(QStringLiteral("72 syncs from 2026-03-02 08:00 to ")),
                 qPrintable(details));
        QVERIFY2(details.contains(QStringLiteral("1 line(s) of the history could not be read")),
                 qPrintable(details));
        QVERIFY(details.contains(file));
        const QImage picture = window.chart()->grab().toImage();
        QVERIFY(pixelsLike(picture, ReadingBlue) > 500);
        QVERIFY(pixelsLike(picture, FailureRed) > 30);
    }

    // A tick's label is centred under it where there is room, and kept whole at the chart's
    // edges: the last date once ran off the right edge, cut in half.
    void tickLabelsStayWholeInsideTheChart_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("centred");
        QTest::newRow("middle") << 400.0 << true;
        QTest::newRow("near the left edge") << 3.0 << false;
        QTest::newRow("near the right edge") << 815.0 << false;
        QTest::newRow("at the right edge") << 820.0 << false;
    }
    void tickLabelsStayWholeInsideTheChart() {
        QFETCH(double, x);
        QFETCH(bool, centred);
        const QFontMetrics metrics(QApplication::font());
        const QString text = QStringLiteral("09:00\n2026-03-05");
        const QRectF label = HistoryChart::tickLabelRect(metrics, text, x, 500, 820);
        QVERIFY(label.left() >= 0);
        QVERIFY2(label.right() <= 820, qPrintable(QString::number(label.right())));
        QVERIFY(label.width() >= metrics.horizontalAdvance(QStringLiteral("2026-03-05")));
        QVERIFY(label.height() >= 2 * metrics.height());
        QCOMPARE(qFuzzyCompare(label.center().x(), x), centred);
    }

    // Syncs minutes or seconds apart are spread over the axis, each mark clear of the next, with
    // ticks between them; a single sync sits in the middle.
    void timeAxisFitsTheSyncs_data() {
        QTest::addColumn<QList<qint64>>("secondsIn");
        QTest::newRow("one sync") << QList<qint64>{0};
        QTest::newRow("two syncs 5 s apart") << QList<qint64>{0, 5};
        QTest::newRow("ten syncs 20 s apart")
            << QList<qint64>{0, 20, 40, 60, 80, 100, 120, 140, 160, 180};
        QTest::newRow("five syncs a minute apart") << QList<qint64>{0, 60, 120, 180, 240};
        QTest::newRow("hourly for a day") << [] {
            QList<qint64> hours;
            for (qint64 hour = 0; hour < 24; ++hour)
                hours << hour * 3600;
            return hours;
        }();
    }
    void timeAxisFitsTheSyncs() {
        QFETCH(QList<qint64>, secondsIn);
        constexpr double AxisPixels = 600;
        constexpr double MarkWidth = 10; // a dot and its pen, or a bar's serifs
        const qint64 startMs =
            QDateTime(QDate(2026, 3, 2), QTime(8, 0, 17), Qt::UTC).toMSecsSinceEpoch();
        const qint64 firstMs = startMs + secondsIn.constFirst() * 1000;
        const qint64 lastMs = startMs + secondsIn.constLast() * 1000;
        const auto [low, high] = HistoryChart::timeSpan(firstMs, lastMs);
        QVERIFY(low < firstMs && lastMs < high);
        QCOMPARE((low + high) / 2, (firstMs + lastMs) / 2.0);
        const double pixelsPerMs = AxisPixels / (high - low);
        for (int i = 1; i < secondsIn.size(); ++i) {
            const double apart = (secondsIn[i] - secondsIn[i - 1]) * 1000 * pixelsPerMs;
            QVERIFY2(apart >= MarkWidth, qPrintable(QStringLiteral("%1 px apart").arg(apart)));
        }
        // Data of a minute or more fill most of the axis.
        QVERIFY2(lastMs - firstMs < 60'000 || (lastMs - firstMs) * pixelsPerMs > AxisPixels / 2,
                 qPrintable(QString::number(high - low)));
        // Ticks inside the span, and room for each label, on a wide axis and a narrow one.
        const QFontMetrics metrics(QApplication::font());
        for (double width : {AxisPixels, AxisPixels / 2}) {
            const HistoryChart::TimeTicks ticks =
                HistoryChart::timeTicks(low, high, metrics, width);
            const QString label = QDateTime::fromMSecsSinceEpoch(ticks.at.value(0), Qt::UTC)
                                      .toString(ticks.stepMs < 60'000 ? u"HH:mm:ss" : u"HH:mm");
            QVERIFY2(ticks.at.size() >= 2, qPrintable(QString::number(ticks.at.size())));
            QVERIFY2(ticks.at.size() * metrics.horizontalAdvance(label) < width,
                     qPrintable(QStringLiteral("%1 ticks of %2").arg(ticks.at.size()).arg(label)));
            for (qint64 tick : ticks.at)
                QVERIFY(low <= tick && tick <= high);
        }
    }

    // Nothing to draw, and nothing breaks: the window says why in words.
    void emptyMissingOrDamagedHistoryShowsAMessage_data() {
        QTest::addColumn<QByteArray>("content"); // "missing": no file; "folder": a folder
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray("missing") << QStringLiteral("There is no history");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("holds no syncs yet");
        QByteArray junk(4096, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 131) % 256);
        QTest::newRow("damaged throughout") << junk << QStringLiteral("it is damaged");
        QTest::newRow("a folder") << QByteArray("folder") << QStringLiteral("cannot be read");
    }
    void emptyMissingOrDamagedHistoryShowsAMessage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString file = path(QString::fromLatin1(QTest::currentDataTag()) + ".jsonl");
        if (content == "folder")
            QVERIFY(QDir().mkpath(file));
        else if (content != "missing")
            QVERIFY(writeFile(file, content));
        FrmHistory window(file, nullptr);
        window.resize(640, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(window.chart()->message().contains(message),
                 qPrintable(window.chart()->message()));
        QVERIFY(window.chart()->marks().isEmpty());
        QVERIFY(!window.driftLabel()->isVisible());
        const QImage picture = window.chart()->grab().toImage();
        QCOMPARE(pixelsLike(picture, ReadingBlue), 0);
        if (QByteArray(QTest::currentDataTag()) == "damaged throughout") {
            keepPicture(window, QStringLiteral("history-damaged"));
            QVERIFY2(window.detailsLabel()->text().contains(QStringLiteral("skipped")),
                     qPrintable(window.detailsLabel()->text()));
        }
    }

    void reloadTakesInTheNewLines() {
        const QString file = path(QStringLiteral("growing.jsonl"));
        const QList<SyncRecord> records = threeDays();
        QVERIFY(writeFile(file, linesOf(records.mid(0, 1))));
        FrmHistory window(file, nullptr);
        QCOMPARE(window.chart()->marks().size(), 1);
        QVERIFY(window.driftLabel()->text().startsWith(QStringLiteral("Drift: too few")));
        QVERIFY(writeFile(file, linesOf(records)));
        window.reload();
        QCOMPARE(window.chart()->marks().size(), 72);
        QVERIFY(QFile::remove(file));
        window.reload();
        QVERIFY(window.chart()->message().startsWith(QStringLiteral("There is no history")));
    }

    // A screen reader hears the window as a dialog with the drift and what the history holds,
    // and the chart, which Tab reaches first, by a name and a description of what it shows.
    void windowAndChartTellAScreenReaderWhatTheyShow() {
        const QList<SyncRecord> records = threeDays();
        const QString file = path(QStringLiteral("spoken.jsonl"));
        QVERIFY(writeFile(file, linesOf(records)));
        FrmHistory window(file, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QAccessibleInterface* spokenWindow = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(spokenWindow);
        QCOMPARE(spokenWindow->role(), QAccessible::Dialog);
        QCOMPARE(spokenWindow->text(QAccessible::Name), QStringLiteral("Quellmoor History"));
        // What a reader reads of a dialog as it opens: the labels in it that label nothing.
        QStringList labels;
        for (QAccessibleInterface* node : descendants(spokenWindow)) {
            if (node->role() == QAccessible::StaticText && !node->state().invisible &&
                node->relations(QAccessible::Labelled).isEmpty())
                labels << node->text(QAccessible::Name);
        }
        QCOMPARE(labels, QStringList({window.driftLabel()->text(), window.detailsLabel()->text()}));
        QVERIFY2(
            labels.constLast().startsWith(QStringLiteral("72 syncs from 2026-03-02 08:00 to ")),
            qPrintable(labels.constLast()));
        QVERIFY2(labels.constFirst().startsWith(QStringLiteral("Drift: the clock gains ")),
                 qPrintable(labels.constFirst()));

        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(window.chart());
        QVERIFY(chart);
        QCOMPARE(chart->role(), QAccessible::Chart);
        QVERIFY(!chart->text(QAccessible::Name).isEmpty());
        const QString shown = chart->text(QAccessible::Description);
        QVERIFY2(shown.contains(QStringLiteral("72 syncs")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("from 2026-03-02 08:00 to 2026-03-05 07:")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(largestOffset(records, true)), qPrintable(shown));
        QVERIFY2(shown.contains(largestOffset(records, false)), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("3 failed")), qPrintable(shown));

        // Tab goes from the chart to the drift and on to the details, each a stop.
        QTRY_COMPARE(QApplication::focusWidget(), window.chart());
        QCOMPARE(window.chart()->nextInFocusChain(), window.driftLabel());
        QVERIFY(window.driftLabel()->focusPolicy() & Qt::TabFocus);
        QVERIFY(window.detailsLabel()->focusPolicy() & Qt::TabFocus);
    }

    // One sync is said in the singular, at its one time.
    void aLoneSyncIsSaidInTheSingular() {
        const QList<SyncRecord> records = threeDays().mid(0, 1);
        const QString file = path(QStringLiteral("lone.jsonl"));
        QVERIFY(writeFile(file, linesOf(records)));
        FrmHistory window(file, nullptr);
        const QString shown =
            QAccessible::queryAccessibleInterface(window.chart())->text(QAccessible::Description);
        QVERIFY2(shown.startsWith(QStringLiteral("Chart of 1 sync at 2026-03-02 08:00")),
                 qPrintable(shown));
    }

    // Without a chart to draw, the chart says why.
    void aHistoryWithoutSyncsIsSaidToAScreenReader() {
        FrmHistory window(path(QStringLiteral("absent.jsonl")), nullptr);
        const QString message = window.chart()->message();
        QVERIFY(!message.isEmpty());
        QCOMPARE(
            QAccessible::queryAccessibleInterface(window.chart())->text(QAccessible::Description),
            message);
    }

    // At the sizes the window takes on its screen, opened beside the main window or made as
    // small as it goes, the legend and the offset axis's title are whole, and the chart is in
    // view or a scroll bar leads to it. On a 1280x800 screen at scale factor 2 they were cut.
    void legendAndAxisTitleStayWhole_data() {
        QTest::addColumn<bool>("smallest");
        QTest::newRow("beside the main window") << false;
        QTest::newRow("as small as it goes") << true;
    }
    void legendAndAxisTitleStayWhole() {
        QFETCH(bool, smallest);
        const QString file = path(QStringLiteral("whole.jsonl"));
        QVERIFY(writeFile(file, linesOf(threeDays())));
        QWidget main;
        main.resize(326, 162);
        const QRect screen = main.screen()->availableGeometry();
        main.move(screen.center() - main.rect().center());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* window = new FrmHistory(file, &main);
        if (smallest)
            window->resize(1, 1);
        else
            window->placeNextTo(main);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        keepPicture(*window, QStringLiteral("history-") + (smallest ? QStringLiteral("smallest")
                                                                    : QStringLiteral("beside")));
        QVERIFY2(screen.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(window->width()).arg(window->height())));

        const HistoryChart* chart = window->chart();
        const HistoryChart::Parts parts = chart->parts();
        const QRectF whole = chart->rect();
        const QFontMetrics metrics(chart->font());
        for (const QRectF& entry : parts.legend)
            QVERIFY2(whole.contains(entry),
                     qPrintable(QStringLiteral("legend entry at %1..%2 of %3")
                                    .arg(entry.left())
                                    .arg(entry.right())
                                    .arg(whole.width())));
        for (int i = 1; i < parts.legend.size(); ++i)
            QVERIFY(!parts.legend[i].intersects(parts.legend[i - 1]));
        QFont bold = chart->font();
        bold.setBold(true);
        const int titleLength =
            QFontMetrics(bold).horizontalAdvance(QStringLiteral("Offset found (s)"));
        QVERIFY(whole.contains(parts.offsetTitle));
        QVERIFY2(titleLength <= parts.offsetTitle.height(),
                 qPrintable(QStringLiteral("a title %1 long in %2")
                                .arg(titleLength)
                                .arg(parts.offsetTitle.height())));
        QVERIFY(!parts.legend.constLast().intersects(parts.plot));
        // Opened on a screen with room for what the contents need, the chart gives up height
        // and nothing scrolls.
        const QList<QScrollBar*> shownBars = window->findChildren<QScrollBar*>();
        if (!smallest)
            QVERIFY(std::none_of(shownBars.begin(), shownBars.end(),
                                 [](const QScrollBar* bar) { return bar->isVisible(); }));
        if (chart->visibleRegion().boundingRect() != chart->rect()) {
            const QList<QScrollBar*> bars = window->findChildren<QScrollBar*>();
            QVERIFY2(std::any_of(bars.begin(), bars.end(),
                                 [](const QScrollBar* bar) { return bar->isVisible(); }),
                     "part of the chart is out of view and nothing scrolls to it");
        }
        delete window;
    }

    // Only a regular file is read, never through a link and never waiting: a named pipe once
    // froze the window for good, a link to an endless device filled the memory.
    void onlyARegularFileIsRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a named pipe")
            << QStringLiteral("fifo") << QStringLiteral("it is a named pipe, not a regular file");
        QTest::newRow("a link to an endless device")
            << QStringLiteral("zero")
            << QStringLiteral("it is a symbolic link, not a regular file");
    }
    void onlyARegularFileIsRead() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString file = path(kind + QStringLiteral(".jsonl"));
        const QByteArray name = QFile::encodeName(file);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        FrmHistory window(file, nullptr);
        QVERIFY(!window.isReading());
        QVERIFY2(window.chart()->message().contains(QStringLiteral("cannot be read: ") + message),
                 qPrintable(window.chart()->message()));
        QVERIFY(window.chart()->marks().isEmpty());
    }

    // A long history is read beside the window, which says so and answers meanwhile; then
    // each pixel column shows what its syncs come to.
    void longHistoryIsReadBesideTheWindow() {
        const QList<SyncRecord> days = threeDays();
        QList<SyncRecord> records;
        const int copies = 600; // 43200 syncs, some 6.7 MB
        for (int copy = 0; copy < copies; ++copy) {
            for (SyncRecord record : days) {
                // Five years, all before the fixture's days: none lies in the future.
                record.utc += std::chrono::days(3 * (copy - copies));
                records.append(record);
            }
        }
        const QString file = path(QStringLiteral("long.jsonl"));
        QVERIFY(writeFile(file, linesOf(records)));
        QVERIFY(QFileInfo(file).size() > FrmHistory::ReadAtOnceBytes);
        FrmHistory window(file, nullptr);
        window.resize(820, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!window.isReading(), 120'000);
        QCOMPARE(window.chart()->marks().size(), records.size());
        QVERIFY2(window.detailsLabel()->text().startsWith(QStringLiteral("43200 syncs from ")),
                 qPrintable(window.detailsLabel()->text()));
        const DriftFit& drift = window.summary().drift;
        QVERIFY2(std::abs(drift.secondsPerDay() - 1.488) < 0.1,
                 qPrintable(window.driftLabel()->text()));
        QCOMPARE(drift.steps, 0);
        // A screen reader hears what was read, not that it was being read.
        const QString shown =
            QAccessible::queryAccessibleInterface(window.chart())->text(QAccessible::Description);
        QVERIFY2(shown.startsWith(QStringLiteral("Chart of 43200 syncs from ")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("1800 failed")), qPrintable(shown));
        keepPicture(window, QStringLiteral("history-long"));
        const QImage picture = window.chart()->grab().toImage();
        QVERIFY(pixelsLike(picture, ReadingBlue) > 500);
        QVERIFY(pixelsLike(picture, FailureRed) > 30);
    }

    // Drawn by pixel column, a single reading far from the rest is still drawn: its column
    // reaches up to it.
    void aLoneReadingAmongManyIsDrawn() {
        QList<ChartMark> marks;
        const int count = 20'000;
        for (int i = 0; i < count; ++i) {
            SyncRecord record = threeDays().at(1);
            record.utc += std::chrono::seconds(60 * i);
            record.offsetMs = i == count / 2 ? 12'000 : 0;
            record.uncertaintyMs = 50;
            marks.append(ChartMark::of(record));
        }
        HistoryChart chart;
        chart.resize(760, 400);
        chart.setMarks(marks);
        // A band across the plot from its top, in the picture's own pixels: scaled twice, the
        // picture has twice as many as the chart.
        const QRectF plot = chart.parts().plot;
        const auto band = [&](const QImage& picture, double height) {
            const double ratio = picture.devicePixelRatio();
            return picture.copy(QTransform::fromScale(ratio, ratio)
                                    .mapRect(QRectF(0, plot.top(), chart.width(), height))
                                    .toAlignedRect());
        };
        // The plot's top quarter holds nothing but the lone reading.
        QVERIFY(pixelsLike(band(chart.grab().toImage(), plot.height() / 4), ReadingBlue) > 10);
        chart.setMarks(marks.mid(0, count / 2) + marks.mid(count / 2 + 1));
        QCOMPARE(pixelsLike(band(chart.grab().toImage(), 20), ReadingBlue), 0);
    }

    void closingWhileReadingStopsTheReading() {
        QList<SyncRecord> records;
        for (int copy = 0; copy < 600; ++copy)
            records += threeDays();
        const QString file = path(QStringLiteral("closed.jsonl"));
        QVERIFY(writeFile(file, linesOf(records)));
        auto* window = new FrmHistory(file, nullptr);
        QPointer<FrmHistory> watched = window;
        // The reading ends through the event loop, which has not run yet.
        QVERIFY(window->isReading());
        QVERIFY2(window->chart()->message().startsWith(QStringLiteral("Reading the history ")),
                 qPrintable(window->chart()->message()));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(window->chart())->text(QAccessible::Description),
            window->chart()->message());
        window->show();
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!watched);
    }

    void escapeClosesTheWindow() {
        auto* window = new FrmHistory(path(QStringLiteral("none.jsonl")), nullptr);
        QPointer<FrmHistory> watched = window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!watched); // it deletes itself once closed
    }
};

QTEST_MAIN(TestFrmHistory)
#include "tst_frmhistory.moc"
