// Reading a long history, run by hand: bench_history [LINES] [ROUNDS]
//
// --history of LINES lines (a million by default, some 155 MB) against `jq -c .` over the same
// file, by the median of the rounds' ratios, and its peak memory; then the History window in
// this process on the offscreen platform: how long it takes to show on LINES lines against a
// hundred, and how long a key press waits while it is open. Goals: the command within 64 MiB
// and faster than jq; the window within 3 times its time on a hundred lines.

#include "Medians.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "log/SyncHistory.h"
#include "window/FrmHistory.h"
#include "window/HistoryChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace quellmoor;

namespace {
constexpr qint64 EveryMs = 5 * 60'000;
constexpr qint64 PeakGoalKiB = 64 * 1024;

// A decade of syncs every five minutes (a million lines) of a clock that drifts a little, set
// each time, one in 97 failing.
bool writeHistory(const QString& path, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QDateTime start(QDate(2016, 1, 1), QTime(0, 0), Qt::UTC);
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        log::SyncRecord record;
        record.utc = base::toUtcTime(start.addMSecs(i * EveryMs + (i * 7919) % 6'000));
        record.server = base::toUtf8(QStringLiteral("time-%1.example.org").arg(i % 10));
        if (i % 97 == 96) {
            record.outcome = log::SyncOutcome::TimedOut;
        } else {
            record.outcome = log::SyncOutcome::Completed;
            record.offsetMs = i == 0 ? 0 : -4 + (i * 53) % 301 - 150;
            record.uncertaintyMs = 540;
            record.roundTripMs = 40 + (i * 37) % 80;
            record.clockSet = true;
        }
        text += QByteArray::fromStdString(log::SyncHistory::lineOf(record));
        if (text.size() > (1 << 22)) {
            file.write(text);
            text.clear();
        }
    }
    return file.write(text) == text.size();
}

// Seconds the command took, or a negative number when it failed.
double timed(const QString& program, const QStringList& arguments) {
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

qint64 peakKiB(const QString& program, const QStringList& arguments, const QString& folder) {
    const QString out = folder + QStringLiteral("/peak");
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QStringLiteral(QUELLMOOR_BENCH_PEAK_RSS), QStringList{out, program} + arguments);
    child.waitForFinished(-1);
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : -1;
}

// From construction until the window is on the screen and has painted once; `filledSeconds`
// until it shows the whole history.
double secondsToShow(const QString& path, double* keyWaitMs, double* filledSeconds) {
    QElapsedTimer timer;
    timer.start();
    auto* window = new window::FrmHistory(path, nullptr);
    window->resize(820, 560);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return -1;
    QCoreApplication::processEvents();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // A key press while it is open (still reading a long history): how long it waits.
    QElapsedTimer key;
    key.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::processEvents();
    *keyWaitMs = double(key.nsecsElapsed()) / 1e6;
    while (window->isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    window->repaint();
    *filledSeconds = double(timer.nsecsElapsed()) / 1e9;
    delete window;
    return seconds;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("quellmoor"));
    const QString history = dir.filePath(QStringLiteral("history.jsonl"));
    const QString small = dir.filePath(QStringLiteral("small.jsonl"));
    if (!QFile::copy(QStringLiteral(QUELLMOOR_BENCH_PROGRAM), program) ||
        !writeHistory(history, lines) || !writeHistory(small, 100)) {
        std::fprintf(stderr, "cannot set up the history in %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("history: %d lines, %lld bytes\n", lines, QFile(history).size());

    std::vector<double> ours, jq;
    for (int round = 0; round < rounds; ++round) {
        const double own = timed(program, {QStringLiteral("--history")});
        const double other =
            timed(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("."), history});
        if (own < 0 || other < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        ours.push_back(own);
        jq.push_back(other);
    }
    const double ratio = medianRatio(ours, jq);
    const qint64 peak = peakKiB(program, {QStringLiteral("--history")}, dir.path());
    std::printf("--history: %.3f s, jq -c .: %.3f s, ratio %.3f (goal < 1): %s\n", median(ours),
                median(jq), ratio, ratio < 1 ? "met" : "NOT met");
    std::printf("--history peak memory: %lld KiB (goal <= %lld KiB): %s\n", peak, PeakGoalKiB,
                peak > 0 && peak <= PeakGoalKiB ? "met" : "NOT met");

    std::vector<double> longShows, shortShows, keyWaits, filled;
    for (int round = 0; round < rounds; ++round) {
        double keyWait = 0, ignored = 0, longFilled = 0;
        shortShows.push_back(secondsToShow(small, &ignored, &ignored));
        longShows.push_back(secondsToShow(history, &keyWait, &longFilled));
        keyWaits.push_back(keyWait);
        filled.push_back(longFilled);
    }
    const double windowRatio = medianRatio(longShows, shortShows);
    std::printf("History window shown: %.3f s on %d lines, %.3f s on 100, ratio %.2f (goal <= 3): "
                "%s\n",
                median(longShows), lines, median(shortShows), windowRatio,
                windowRatio <= 3 ? "met" : "NOT met");
    std::printf("the whole history drawn after %.3f s; a key press while it is open waits "
                "%.2f ms\n",
                median(filled), median(keyWaits));
    return 0;
}
