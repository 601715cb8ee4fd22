// What one sync costs, measured on loopback:
//  (a) whole in-process syncs (query only, the clock is never set, with the log written and
//      with logging off) against a plain-socket Daytime server in another process, beside bare
//      QTcpSocket connect-read-close rounds and plain-socket rounds (the floor) against the
//      same server: the four take turns round by round, and each figure is a median, each
//      ratio the median of the round-by-round ratios. A server in this process would take its
//      CPU time from the same event loop and make the ratios swing from run to run;
//  (b) the CPU time of one five-second connect wait, against a listener whose handshakes
//      never complete and against a port that refuses at once.
//
// Usage: bench_sync [ROUNDS]   (default 200)

#include "DaytimeServer.h"
#include "Medians.h"
#include "PlainDaytime.h"
#include "SyncRounds.h"

#include "app/CommandLineSync.h"
#include "log/SyncLog.h"
#include "platform/linux/ClockSeededRandom.h"
#include "platform/linux/GlibcLocale.h"
#include "platform/linux/IconvTextEncoding.h"
#include "platform/linux/NullClockSetter.h"
#include "platform/linux/PollEventLoop.h"
#include "platform/linux/PosixLogFileSystem.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TcpConnection.h"
#include "sync/ClockSync.h"
#include "ui/DisplayFields.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::app;

namespace {
class CountingMessageBox : public MessageBox {
public:
    void show(const std::string& text, const std::string&, Icon, bool) override {
        ++shown;
        last = QString::fromStdString(text);
    }
    int shown = 0;
    QString last;
};

// The program's own services, as a query-only command-line sync builds them.
struct InProcessSync {
    explicit InProcessSync(const QString& logFolder)
        : log(clock, locale, logFiles, encoding),
          sync({connection, clock, clockSetter, deadlineTimer, random, timeZone, locale, messages,
                display, log}) {
        log.LogPath = (logFolder + QStringLiteral("/log.dat")).toStdString();
    }

    PollEventLoop loop;
    TcpConnection connection{loop, ClockSync::MaxReplyBytes};
    SystemClock clock;
    NullClockSetter clockSetter;
    std::unique_ptr<SingleShotTimer> deadlineTimerOwned = loop.makeTimer();
    SingleShotTimer& deadlineTimer = *deadlineTimerOwned;
    ClockSeededRandom random;
    UnnamedTimeZone timeZone;
    GlibcLocale locale;
    CountingMessageBox messages;
    MemoryDisplayFields display;
    PosixLogFileSystem logFiles;
    IconvTextEncoding encoding;
    SyncLog log;
    ClockSync sync;
};

// The plain server in a process of its own: it prints its port, and ends when its standard
// input is closed.
struct PlainServerProcess {
    bool start() {
        process.start(QStringLiteral(QUELLMOOR_BENCH_PLAIN_SERVER), {});
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
            return false;
        port = quint16(process.readLine().trimmed().toUInt());
        return port != 0;
    }
    ~PlainServerProcess() {
        process.closeWriteChannel();
        process.waitForFinished(5000);
    }
    QProcess process;
    quint16 port = 0;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct WaitCost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::optional<SyncOutcome> outcome;
    double percentOfCore() const { return wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0; }
};

WaitCost measureWait(InProcessSync& run, const QString& host, quint16 port) {
    run.sync.setServers({{host.toStdString(), port}});
    WaitCost cost;
    QElapsedTimer wall;
    const double cpuBefore = cpuSeconds();
    wall.start();
    cost.outcome = runOneSync(run.sync, run.loop);
    cost.wallSeconds = wall.nsecsElapsed() / 1e9;
    cost.cpuSeconds = cpuSeconds() - cpuBefore;
    return cost;
}

const char* outcomeName(const std::optional<SyncOutcome>& outcome) {
    if (!outcome)
        return "none";
    switch (*outcome) {
    case SyncOutcome::Aborted:
        return "aborted";
    case SyncOutcome::TimedOut:
        return "timed out";
    case SyncOutcome::ConnectionFailed:
        return "connection failed";
    case SyncOutcome::Completed:
        return "completed";
    case SyncOutcome::Queried:
        return "queried";
    case SyncOutcome::InvalidReply:
        return "invalid reply";
    case SyncOutcome::Failed:
        return "failed";
    }
    return "?";
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;

    QTemporaryDir logFolder;
    PlainServerProcess server;
    if (!logFolder.isValid() || !server.start()) {
        std::fprintf(stderr, "cannot start the plain server or make the log folder\n");
        return 2;
    }
    InProcessSync inProcess(logFolder.path());
    inProcess.sync.setServers({{"127.0.0.1", server.port}});

    // One of each first, so that neither side pays for the first connection alone.
    if (runOneSync(inProcess.sync, inProcess.loop) != SyncOutcome::Queried ||
        !bareQtRound(server.port) || PlainDaytime::fetchOnce(server.port) < 24) {
        std::fprintf(stderr, "the warm-up round failed\n");
        return 2;
    }

    int syncFailures = 0;
    int bareFailures = 0;
    std::vector<double> logged, unlogged, bare, floor;
    QElapsedTimer timer;
    const auto timed = [&](std::vector<double>& times, auto round) {
        timer.start();
        const bool ok = round();
        times.push_back(timer.nsecsElapsed() / 1e3);
        return ok;
    };
    const auto sync = [&](bool logging) {
        inProcess.log.LogEnabled = logging;
        return runOneSync(inProcess.sync, inProcess.loop) == SyncOutcome::Queried;
    };
    for (int i = 0; i < rounds; ++i) {
        syncFailures += timed(logged, [&] { return sync(true); }) ? 0 : 1;
        syncFailures += timed(unlogged, [&] { return sync(false); }) ? 0 : 1;
        bareFailures += timed(bare, [&] { return bareQtRound(server.port); }) ? 0 : 1;
        bareFailures +=
            timed(floor, [&] { return PlainDaytime::fetchOnce(server.port) >= 24; }) ? 0 : 1;
    }
    inProcess.log.LogEnabled = true;
    const qint64 logBytes = QFile(QString::fromStdString(inProcess.log.LogPath)).size();

    std::printf("(a) %d rounds of each, in turns, against a plain Daytime server in another "
                "process\n",
                rounds);
    std::printf("    %-44s %11s %9s %9s\n", "", "median", "/ bare", "/ floor");
    const auto line = [&](const char* what, const std::vector<double>& times) {
        std::printf("    %-44s %8.1f us %8.2fx %8.2fx\n", what, median(times),
                    medianRatio(times, bare), medianRatio(times, floor));
    };
    line("in-process sync (query, log written)", logged);
    line("in-process sync (query, logging off)", unlogged);
    line("bare QTcpSocket connect-read-close", bare);
    line("floor: plain-socket connect-read-close", floor);
    std::printf("    failed rounds: sync %d, bare and floor %d\n", syncFailures, bareFailures);
    std::printf("    log written by the logged rounds: %lld bytes\n",
                static_cast<long long>(logBytes));

    // (b) The five-second connect wait.
    BlackholeListener hole;
    const bool haveHole = hole.start();
    const quint16 refusedPort = unusedLoopbackPort();

    std::printf("\n(b) one connect wait to its deadline (CPU = user + sys of the whole process)\n");
    std::printf("    %-44s %9s %9s %9s  %s\n", "", "wall s", "CPU s", "% core", "outcome");
    bool withinLimit = true;
    const auto report = [&](const char* what, const WaitCost& cost) {
        std::printf("    %-44s %9.3f %9.4f %8.3f%%  %s\n", what, cost.wallSeconds, cost.cpuSeconds,
                    cost.percentOfCore(), outcomeName(cost.outcome));
        // The limit is on waiting: a connection refused at once ends the sync within a
        // millisecond, whose share of a core says nothing of a wait.
        if (cost.wallSeconds >= 1.0 && cost.percentOfCore() >= 1.0)
            withinLimit = false;
    };
    if (haveHole)
        report("handshake never answered (full accept queue)",
               measureWait(inProcess, QStringLiteral("127.0.0.1"), hole.port()));
    else
        std::printf("    handshake never answered: not available, this system completes "
                    "loopback handshakes with a full queue\n");
    report("connection refused at once",
           measureWait(inProcess, QStringLiteral("127.0.0.1"), refusedPort));
    std::printf("    limit: under 1%% of one core while waiting -> %s\n",
                withinLimit ? "met" : "NOT MET");
    if (inProcess.messages.shown > 0)
        std::printf("    message boxes during the run: %d, last: %s\n", inProcess.messages.shown,
                    qPrintable(inProcess.messages.last));

    return withinLimit && syncFailures == 0 && bareFailures == 0 ? 0 : 1;
}
