// How right the clock is after a precise sync, against a clock that is off by a random offset
// of up to 5 s either way (fractions of a second and offsets under a second included).
//
// First ROUNDS runs on a simulated network and clock, so that their waits (at least 4 s between
// queries) take no real time: the server answers a millisecond or three after the connection
// comes up, with a few milliseconds of jitter. Then a few runs in real time against a real
// loopback server that knows the true time, with the clock simulated as in bench_accuracy;
// they must agree with the simulated ones.
//
// Goals: mean |error| <= 5 ms and max <= 20 ms over the simulated runs, at most 8 queries and
// 35 s each, never two queries within 4 s.
//
// Usage: bench_precise [ROUNDS [REAL_RUNS]]   (default 100 and 3)

#include "DaytimeServer.h"
#include "SimulatedClock.h"
#include "fakes/FakeSync.h"

#include "log/SyncLog.h"
#include "platform/linux/ClockSeededRandom.h"
#include "platform/linux/GlibcLocale.h"
#include "platform/linux/IconvTextEncoding.h"
#include "platform/linux/PosixLogFileSystem.h"
#include "platform/linux/QtEventLoop.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/SystemTimeZone.h"
#include "platform/linux/TcpConnection.h"
#include "sync/PreciseSync.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;

namespace {
struct Run {
    bool completed = false;
    double absErrorMs = 0;
    int queries = 0;
    double seconds = 0;
    qint64 minSpacingMs = 0;
};

struct Summary {
    int runs = 0;
    int completed = 0;
    double sumAbsErrorMs = 0;
    double maxAbsErrorMs = 0;
    int maxQueries = 0;
    double maxSeconds = 0;
    qint64 minSpacingMs = std::numeric_limits<qint64>::max();

    void add(const Run& run) {
        ++runs;
        if (!run.completed)
            return;
        ++completed;
        sumAbsErrorMs += run.absErrorMs;
        maxAbsErrorMs = std::max(maxAbsErrorMs, run.absErrorMs);
        maxQueries = std::max(maxQueries, run.queries);
        maxSeconds = std::max(maxSeconds, run.seconds);
        minSpacingMs = std::min(minSpacingMs, run.minSpacingMs);
    }
    double meanAbsErrorMs() const { return completed ? sumAbsErrorMs / completed : 0; }
    bool met() const {
        return completed == runs && meanAbsErrorMs() <= 5 && maxAbsErrorMs <= 20 &&
               maxQueries <= PreciseSync::MaxQueries && maxSeconds <= 35 &&
               minSpacingMs >= PreciseSync::MinSpacingMs;
    }
};

qint64 randomOffsetMs() {
    return qint64(QRandomGenerator::global()->bounded(10'001)) - 5'000;
}

// The simulated network: the server's clock is the true time; this one is off by -offset.
Run simulatedRun(qint64 offsetMs) {
    QRandomGenerator* random = QRandomGenerator::global();
    FakeSync rig(
        QDateTime(QDate(2026, 12, 18), QTime(12, 0), Qt::UTC).addMSecs(random->bounded(1000)));
    rig.log.LogEnabled = false;
    FakeTimer timer(&rig.clock);
    PreciseSync precise({rig.connection, rig.clock, rig.setter, timer, rig.random, rig.timeZone,
                         rig.locale, rig.messages, rig.display, rig.log},
                        {}, FakeSync::EarliestReplyDate);
    // The true time runs with the monotonic clock; the local clock starts `offsetMs` behind.
    const qint64 startMono = rig.clock.monotonicMs();
    const QDateTime trueStart = rig.clock.utcQDateTime().addMSecs(offsetMs);
    const auto trueNow = [&] { return trueStart.addMSecs(rig.clock.monotonicMs() - startMono); };

    QList<qint64> connects;
    bool finished = false;
    const quellmoor::base::Subscription finishing =
        precise.finished.connect([&](SyncOutcome, const std::string&) { finished = true; });
    precise.start();
    for (int step = 0; step < 200 && !finished; ++step) {
        switch (precise.state()) {
        case PreciseSync::State::Connecting: {
            connects.append(rig.clock.monotonicMs());
            rig.clock.advanceMs(1 + random->bounded(3));
            rig.connection.comeUp();
            rig.clock.advanceMs(random->bounded(4)); // the server reads its clock
            const QDateTime read = trueNow();
            rig.clock.advanceMs(random->bounded(3));
            rig.connection.receive(QStringLiteral("\n61392 ") +
                                   read.toString(QStringLiteral("yy-MM-dd HH:mm:ss")) +
                                   QStringLiteral(" 00 0 0  50.0 UTC(NIST) *\n"));
            break;
        }
        case PreciseSync::State::Waiting:
        case PreciseSync::State::AwaitingReply:
            rig.clock.advanceMs(std::max<qint64>(0, timer.dueMs - rig.clock.monotonicMs()));
            timer.fire();
            break;
        case PreciseSync::State::Idle:
        case PreciseSync::State::SettingClock:
            break;
        }
    }
    Run run;
    run.completed = finished && rig.setter.calls.size() == 1;
    run.absErrorMs = std::abs(double(trueNow().msecsTo(rig.clock.utcQDateTime())));
    run.queries = int(connects.size());
    run.seconds = (rig.clock.monotonicMs() - startMono) / 1000.0;
    run.minSpacingMs = std::numeric_limits<qint64>::max();
    for (qsizetype i = 1; i < connects.size(); ++i)
        run.minSpacingMs = std::min(run.minSpacingMs, connects.at(i) - connects.at(i - 1));
    return run;
}

class SilentMessageBox : public MessageBox {
public:
    void show(const std::string&, const std::string&, Icon, bool) override {}
};

Run realRun(DaytimeServer& server, qint64 offsetMs) {
    const qint64 shiftMs = QRandomGenerator::global()->bounded(1000);
    DaytimeServer::Behaviour behaviour;
    behaviour.offsetMs = shiftMs;
    server.setBehaviour(behaviour);
    QtEventLoop services;
    TcpConnection connection{services, ClockSync::MaxReplyBytes};
    SimulatedClock clock;
    clock.trueShiftMs = shiftMs;
    clock.errorMs = -offsetMs;
    SimulatedClockSetter setter(clock);
    const std::unique_ptr<SingleShotTimer> timerOwned = services.makeTimer();
    SingleShotTimer& timer = *timerOwned;
    ClockSeededRandom random;
    SystemTimeZone timeZone;
    GlibcLocale locale;
    SilentMessageBox messages;
    MemoryDisplayFields display;
    PosixLogFileSystem logFiles;
    IconvTextEncoding encoding;
    SyncLog log(clock, locale, logFiles, encoding);
    log.LogEnabled = false;
    PreciseSync precise(
        {connection, clock, setter, timer, random, timeZone, locale, messages, display, log},
        {{"127.0.0.1", server.port()}},
        std::chrono::year_month_day(std::chrono::year(2020), std::chrono::January,
                                    std::chrono::day(1)));
    QList<qint64> connects;
    const quellmoor::base::Subscription found =
        connection.hostFound.connect([&] { connects.append(clock.monotonicMs()); });
    QEventLoop loop;
    bool completed = false;
    const quellmoor::base::Subscription finishing =
        precise.finished.connect([&](SyncOutcome outcome, const std::string&) {
            completed = outcome == SyncOutcome::Completed;
            loop.quit();
        });
    const qint64 start = clock.monotonicMs();
    precise.start();
    loop.exec();
    Run run;
    run.completed = completed;
    run.absErrorMs = std::abs(double(clock.errorMs));
    run.queries = int(connects.size());
    run.seconds = (clock.monotonicMs() - start) / 1000.0;
    run.minSpacingMs = std::numeric_limits<qint64>::max();
    for (qsizetype i = 1; i < connects.size(); ++i)
        run.minSpacingMs = std::min(run.minSpacingMs, connects.at(i) - connects.at(i - 1));
    return run;
}

void print(const char* what, const Summary& summary) {
    std::printf("    %-30s %5d/%-5d %8.2f ms %8.2f ms %8d %8.1f s %8.1f s\n", what,
                summary.completed, summary.runs, summary.meanAbsErrorMs(), summary.maxAbsErrorMs,
                summary.maxQueries, summary.maxSeconds,
                summary.completed ? summary.minSpacingMs / 1000.0 : 0.0);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 100;
    const int realRuns = argc > 2 ? std::max(0, QByteArray(argv[2]).toInt()) : 3;

    Summary simulated;
    for (int i = 0; i < rounds; ++i)
        simulated.add(simulatedRun(randomOffsetMs()));

    Summary real;
    DaytimeServer server;
    if (realRuns > 0 && !server.start()) {
        std::fprintf(stderr, "cannot start the loopback server\n");
        return 2;
    }
    for (int i = 0; i < realRuns; ++i)
        real.add(realRun(server, randomOffsetMs()));

    std::printf("Precise sync: clock error left, a clock off by up to 5 s either way\n");
    std::printf("    %-30s %11s %11s %11s %8s %10s %10s\n", "", "completed", "mean |e|", "max |e|",
                "queries", "longest", "spacing");
    print("simulated network and clock", simulated);
    if (realRuns > 0)
        print("real loopback, real time", real);
    const bool agree = realRuns == 0 || (real.completed == real.runs && real.maxAbsErrorMs <= 20);
    std::printf("    goals: mean <= 5 ms, max <= 20 ms, <= 8 queries, <= 35 s, >= 4 s apart -> "
                "%s; real runs agree -> %s\n",
                simulated.met() ? "met" : "NOT MET", agree ? "yes" : "NO");
    return simulated.met() && agree ? 0 : 1;
}
