// What one sync costs, measured on loopback:
//  (a) whole in-process syncs (query only, the clock is never set) against a Daytime server
//      in another thread, beside bare QTcpSocket connect-read-close rounds against the same
//      server: mean wall time of each and their ratio;
//  (b) the CPU time of one five-second connect wait, against a listener whose handshakes
//      never complete and against a port that refuses at once.
//
// Usage: bench_sync [ROUNDS]   (default 200)

#include "DaytimeServer.h"
#include "SyncRounds.h"

#include "log/SyncLog.h"
#include "platform/MessageBox.h"
#include "platform/linux/ClockSeededRandom.h"
#include "platform/linux/GlibcLocale.h"
#include "platform/linux/NullClockSetter.h"
#include "platform/linux/PosixLogFileSystem.h"
#include "platform/linux/QtSingleShotTimer.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/SystemTimeZone.h"
#include "platform/linux/TcpConnection.h"
#include "sync/ClockSync.h"
#include "view/DisplayFields.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

namespace {
class CountingMessageBox : public MessageBox {
public:
    void show(const QString& text, const QString&, Icon, bool) override {
        ++shown;
        last = text;
    }
    int shown = 0;
    QString last;
};

// The program's own services, as a query-only command-line sync builds them.
struct InProcessSync {
    explicit InProcessSync(const QString& logFolder)
        : log(clock, locale, logFiles), sync({connection, clock, clockSetter, deadlineTimer, random,
                                              timeZone, locale, messages, display, log}) {
        log.LogPath = logFolder + QStringLiteral("/log.dat");
    }

    TcpConnection connection{ClockSync::MaxReplyBytes};
    SystemClock clock;
    NullClockSetter clockSetter;
    QtSingleShotTimer deadlineTimer;
    ClockSeededRandom random;
    SystemTimeZone timeZone;
    GlibcLocale locale;
    CountingMessageBox messages;
    MemoryDisplayFields display;
    PosixLogFileSystem logFiles;
    SyncLog log;
    ClockSync sync;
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
    run.sync.setServers({{host, port}});
    WaitCost cost;
    QElapsedTimer wall;
    const double cpuBefore = cpuSeconds();
    wall.start();
    cost.outcome = runOneSync(run.sync);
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
    DaytimeServer server;
    if (!logFolder.isValid() || !server.start()) {
        std::fprintf(stderr, "cannot set up the loopback server or the log folder\n");
        return 2;
    }
    InProcessSync inProcess(logFolder.path());
    inProcess.sync.setServers({{QStringLiteral("127.0.0.1"), server.port()}});

    // One of each first, so that neither side pays for the first connection alone.
    if (runOneSync(inProcess.sync) != SyncOutcome::Queried || !bareQtRound(server.port())) {
        std::fprintf(stderr, "the warm-up round failed\n");
        return 2;
    }

    int syncFailures = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        if (runOneSync(inProcess.sync) != SyncOutcome::Queried)
            ++syncFailures;
    }
    const double syncMeanUs = timer.nsecsElapsed() / 1e3 / rounds;
    const qint64 logBytes = QFile(inProcess.log.LogPath).size();

    // The same without the log, to show what the file's open-append-close costs.
    inProcess.log.LogEnabled = false;
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        if (runOneSync(inProcess.sync) != SyncOutcome::Queried)
            ++syncFailures;
    }
    const double unloggedMeanUs = timer.nsecsElapsed() / 1e3 / rounds;
    inProcess.log.LogEnabled = true;

    int bareFailures = 0;
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        if (!bareQtRound(server.port()))
            ++bareFailures;
    }
    const double bareMeanUs = timer.nsecsElapsed() / 1e3 / rounds;

    std::printf("(a) %d rounds against a loopback Daytime server\n", rounds);
    std::printf("    %-44s %11s\n", "", "mean");
    std::printf("    %-44s %8.1f us\n", "in-process sync (query, log written)", syncMeanUs);
    std::printf("    %-44s %8.1f us\n", "in-process sync (query, logging off)", unloggedMeanUs);
    std::printf("    %-44s %8.1f us\n", "bare QTcpSocket connect-read-close", bareMeanUs);
    std::printf("    failed rounds: sync %d, bare %d\n", syncFailures, bareFailures);
    std::printf("    ratio sync / bare: %.2f\n", bareMeanUs > 0 ? syncMeanUs / bareMeanUs : 0.0);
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
        if (cost.percentOfCore() >= 1.0)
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
    std::printf("    limit: under 1%% of one core -> %s\n", withinLimit ? "met" : "NOT MET");
    if (inProcess.messages.shown > 0)
        std::printf("    message boxes during the run: %d, last: %s\n", inProcess.messages.shown,
                    qPrintable(inProcess.messages.last));

    return withinLimit && syncFailures == 0 && bareFailures == 0 ? 0 : 1;
}
