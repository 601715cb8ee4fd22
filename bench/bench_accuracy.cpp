// How right the clock is after a sync, measured on loopback without touching the real clock.
//
// The program runs in-process with its real connection and timers, against a
// Daytime server that knows the true time. The clock it reads and sets is simulated: the
// machine's clock plus an error that the sync is meant to remove, and a setter that moves
// only that error. Each round also shifts the true time by a random fraction of a second,
// so that the rounds fall at every point of the second, as real syncs do.
//
// Reported: over ROUNDS syncs of a wrong clock (off by up to 5 s either way), the mean and
// the largest absolute error left after the sync; over ROUNDS syncs of a clock that was
// right, how many times it was moved. Goal: a mean error of at most 0.3 s, and never moved.
//
// Usage: bench_accuracy [ROUNDS]   (default 100)

#include "DaytimeServer.h"
#include "SimulatedClock.h"
#include "SyncRounds.h"

#include "log/SyncLog.h"
#include "platform/linux/ClockSeededRandom.h"
#include "platform/linux/GlibcLocale.h"
#include "platform/linux/IconvTextEncoding.h"
#include "platform/linux/PosixLogFileSystem.h"
#include "platform/linux/QtEventLoop.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/SystemTimeZone.h"
#include "platform/linux/TcpConnection.h"
#include "sync/ClockSync.h"
#include "ui/DisplayFields.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <optional>

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;

namespace {
class SilentMessageBox : public MessageBox {
public:
    void show(const std::string&, const std::string&, Icon, bool) override { ++shown; }
    int shown = 0;
};

struct InProcessSync {
    InProcessSync()
        : setter(clock), log(clock, locale, logFiles, encoding),
          sync({connection, clock, setter, deadlineTimer, random, timeZone, locale, messages,
                display, log}) {
        log.LogEnabled = false;
    }

    QtEventLoop loop;
    TcpConnection connection{loop, ClockSync::MaxReplyBytes};
    SimulatedClock clock;
    SimulatedClockSetter setter;
    std::unique_ptr<SingleShotTimer> deadlineTimerOwned = loop.makeTimer();
    SingleShotTimer& deadlineTimer = *deadlineTimerOwned;
    ClockSeededRandom random;
    SystemTimeZone timeZone;
    GlibcLocale locale;
    SilentMessageBox messages;
    MemoryDisplayFields display;
    PosixLogFileSystem logFiles;
    IconvTextEncoding encoding;
    SyncLog log;
    ClockSync sync;
};

struct Rounds {
    int completed = 0;
    int moved = 0;
    double sumAbsErrorS = 0;
    double maxAbsErrorS = 0;
    // What the error would have been, had every clock been set to the middle of the reply's
    // second with the time since added, also one that read the server's second.
    double sumCentredS = 0;
    double maxCentredS = 0;
    double meanAbsErrorS() const { return completed > 0 ? sumAbsErrorS / completed : 0; }
    double meanCentredS() const { return completed > 0 ? sumCentredS / completed : 0; }
};

// One sync after the other, each with its own fraction of a second and its own error.
Rounds runRounds(InProcessSync& run, DaytimeServer& server, int rounds, qint64 maxErrorMs) {
    QRandomGenerator* random = QRandomGenerator::global();
    Rounds result;
    for (int i = 0; i < rounds; ++i) {
        const qint64 shiftMs = random->bounded(1000);
        DaytimeServer::Behaviour behaviour;
        behaviour.offsetMs = shiftMs;
        server.setBehaviour(behaviour);
        run.clock.trueShiftMs = shiftMs;
        run.clock.errorMs = maxErrorMs > 0 ? random->bounded(2 * maxErrorMs + 1) - maxErrorMs : 0;

        const qint64 errorBeforeMs = run.clock.errorMs;
        std::optional<qint64> offsetFoundMs;
        quellmoor::base::Subscription recorded = run.sync.recorded.connect(
            [&](const SyncRecord& record) { offsetFoundMs = record.offsetMs; });
        const int callsBefore = run.setter.calls;
        const std::optional<SyncOutcome> outcome = runOneSync(run.sync);
        recorded.end();
        if (outcome != SyncOutcome::Completed || !offsetFoundMs)
            continue;
        ++result.completed;
        if (run.setter.calls != callsBefore)
            ++result.moved;
        const double absErrorS = std::abs(double(run.clock.errorMs)) / 1000.0;
        result.sumAbsErrorS += absErrorS;
        result.maxAbsErrorS = std::max(result.maxAbsErrorS, absErrorS);
        const double centredS = std::abs(double(errorBeforeMs + *offsetFoundMs)) / 1000.0;
        result.sumCentredS += centredS;
        result.maxCentredS = std::max(result.maxCentredS, centredS);
    }
    return result;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 100;

    DaytimeServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the loopback server\n");
        return 2;
    }
    InProcessSync run;
    run.sync.setServers({{"127.0.0.1", server.port()}});

    constexpr qint64 MaxErrorMs = 5000;
    const Rounds wrong = runRounds(run, server, rounds, MaxErrorMs);
    const Rounds right = runRounds(run, server, rounds, 0);

    const bool accurate = wrong.completed == rounds && wrong.meanAbsErrorS() <= 0.3;
    const bool rightStays = right.completed == rounds && right.moved == 0;
    std::printf("Clock error after a sync, %d rounds each, loopback server with the true time\n",
                rounds);
    std::printf("    %-36s %9s %9s %9s   %s\n", "", "mean |e|", "max |e|", "moved",
                "had every clock been centred: mean, max");
    std::printf("    %-36s %8.3fs %8.3fs %9d   %8.3fs %8.3fs\n", "clock off by up to 5 s",
                wrong.meanAbsErrorS(), wrong.maxAbsErrorS, wrong.moved, wrong.meanCentredS(),
                wrong.maxCentredS);
    std::printf("    %-36s %8.3fs %8.3fs %9d   %8.3fs %8.3fs\n", "clock that was right",
                right.meanAbsErrorS(), right.maxAbsErrorS, right.moved, right.meanCentredS(),
                right.maxCentredS);
    std::printf("    syncs that did not complete: %d\n",
                2 * rounds - wrong.completed - right.completed);
    std::printf("    goal: mean |e| <= 0.3 s -> %s; a right clock never moved -> %s\n",
                accurate ? "met" : "NOT MET", rightStays ? "met" : "NOT MET");
    if (run.messages.shown > 0)
        std::printf("    message boxes during the run: %d\n", run.messages.shown);
    return accurate && rightStays ? 0 : 1;
}
