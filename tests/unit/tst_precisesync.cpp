// The precise sync over the faked services, against a simulated server whose clock runs a
// given offset from this one: it narrows the offset to milliseconds, spaces its queries, sets
// the clock once, and ends any failed query the way the one-query sync reports it.

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "fakes/FakeSync.h"
#include "sync/PreciseSync.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace base = quellmoor::base;
using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;

namespace {
QString nistReplyAt(const QDateTime& utc, char health = '0') {
    return QStringLiteral("\n61117 ") + utc.toString(QStringLiteral("yy-MM-dd HH:mm:ss")) +
           QStringLiteral(" 00 0 ") + QLatin1Char(health) + QStringLiteral(" 123.4 UTC(NIST) *\n");
}

struct Rig : FakeSync {
    explicit Rig(const std::vector<ServerAddress>& servers = {})
        : FakeSync(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 123))), precise{{connection, clock,
                                                                                 setter, timer,
                                                                                 random, timeZone,
                                                                                 locale, messages,
                                                                                 display, log},
                                                                                servers,
                                                                                EarliestReplyDate} {
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
    }

    // Runs the precise sync to its end against a server `offsetMs` from this clock, answering
    // each query within a millisecond or two; `misbehave` may change what one query gets.
    SyncOutcome run(qint64 offsetMs, const std::function<bool(int query)>& misbehave = {}) {
        return run(Server{[offsetMs](int) { return offsetMs; }, {}}, misbehave);
    }

    // A simulated server: its clock's offset from this one when it answers each query
    // (counted from 1), and how long after its leading line end it reads its clock and sends
    // the rest (none: all at once).
    struct Server {
        std::function<qint64(int query)> offsetMs;
        std::function<int(int query)> lateMs;
    };
    SyncOutcome run(const Server& server, const std::function<bool(int query)>& misbehave = {}) {
        SignalRecorder finished(precise.finished);
        precise.start();
        int query = 0;
        for (int step = 0; step < 100 && finished.isEmpty(); ++step) {
            switch (precise.state()) {
            case PreciseSync::State::Connecting:
                ++query;
                connectedAtMs.append(clock.monotonicMs());
                if (misbehave && misbehave(query))
                    break;
                clock.advanceMs(1);
                connection.comeUp();
                answer(server, query);
                break;
            case PreciseSync::State::Waiting:
                clock.advanceMs(timer.dueMs - clock.monotonicMs());
                timer.fire();
                break;
            case PreciseSync::State::AwaitingReply:
                clock.advanceMs(timer.dueMs - clock.monotonicMs());
                timer.fire();
                break;
            case PreciseSync::State::Idle:
            case PreciseSync::State::SettingClock:
                break;
            }
        }
        return finished.isEmpty() ? SyncOutcome::Aborted
                                  : finished.constFirst().at(0).value<SyncOutcome>();
    }

    void answer(const Server& server, int query) {
        const int late = server.lateMs ? server.lateMs(query) : 0;
        if (late > 0) {
            connection.receive(QStringLiteral("\n"));
            clock.advanceMs(late);
        }
        clock.advanceMs(1);
        const QString reply = nistReplyAt(clock.utcQDateTime().addMSecs(server.offsetMs(query)));
        connection.receive(late > 0 ? reply.mid(1) : reply);
    }

    // The server's clock less this one, had this one not been set: what the sync should
    // have found, to compare with what it claims.
    qint64 errorOfTheSetClock(const QDateTime& before, qint64 serverOffsetMs) const {
        const qint64 elapsed = clock.monotonicMs() - 1'000'000;
        return before.addMSecs(elapsed + serverOffsetMs).msecsTo(clock.utcQDateTime());
    }

    QStringList logMessages() const { return logMessageLines(log.LogPath); }

    QTemporaryDir dir;
    FakeTimer timer{&clock};
    PreciseSync precise;
    QList<qint64> connectedAtMs;
};
} // namespace

class TestPreciseSync : public QObject {
    Q_OBJECT
private slots:
    // Offsets large and small, either way, at any phase of the second.
    void setsTheClockToWithinMilliseconds_data() {
        QTest::addColumn<qint64>("offsetMs");
        for (qint64 offset : {3'372, 490, -800, 7, -4'321, 61'250})
            QTest::addRow("%lld ms", static_cast<long long>(offset)) << offset;
    }
    void setsTheClockToWithinMilliseconds() {
        QFETCH(qint64, offsetMs);
        Rig rig;
        SignalRecorder recorded(rig.precise.recorded);
        const QDateTime before = rig.clock.utcQDateTime();
        QCOMPARE(rig.run(offsetMs), SyncOutcome::Completed);
        // The clock now reads what the server's would, within what is claimed.
        QCOMPARE(rig.setter.calls.size(), 1);
        const qint64 error = rig.errorOfTheSetClock(before, offsetMs);
        QVERIFY2(std::llabs(error) <= 8, qPrintable(QString::number(error)));
        QCOMPARE(recorded.size(), 1);
        const SyncRecord record = recorded.constFirst().at(0).value<SyncRecord>();
        QVERIFY2(std::llabs(*record.offsetMs - offsetMs) <= record.uncertaintyMs,
                 record.message.c_str());
        // At most eight queries, never two within four seconds.
        QVERIFY(rig.connectedAtMs.size() >= 2 && rig.connectedAtMs.size() <= 8);
        for (qsizetype i = 1; i < rig.connectedAtMs.size(); ++i)
            QVERIFY(rig.connectedAtMs.at(i) - rig.connectedAtMs.at(i - 1) >= 4'000);
        // One entry, in the usual form, with the estimate.
        const QStringList log = rig.logMessages();
        QCOMPARE(log.size(), 1);
        static const QRegularExpression Line(QStringLiteral(
            "^    Sync Complete with \\d+ seconds time difference \\(offset [+-]\\d+\\.\\d{3} s "
            "\\+/- 0\\.\\d{3} s, [2-8] queries\\)$"));
        QVERIFY2(Line.match(log.constFirst()).hasMatch(), qPrintable(log.constFirst()));
        QCOMPARE(QString::fromStdString(rig.display.text(DisplayFields::Field::Status)),
                 QStringLiteral("Sync Complete"));
        QCOMPARE(QString::fromStdString(rig.display.text(DisplayFields::Field::Difference)),
                 QString::number(std::llround(std::llabs(offsetMs) / 1000.0)) +
                     QStringLiteral(" seconds"));
    }

    // The history names the server as the one-query sync does, an IPv6 address in brackets
    // before a port of its own.
    void theRecordNamesTheServerAsTheUserWould_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name, Daytime port") << "time.example" << 13 << "time.example";
        QTest::newRow("name, own port") << "time.example" << 1313 << "time.example:1313";
        QTest::newRow("IPv6, Daytime port") << "::1" << 13 << "::1";
        QTest::newRow("IPv6, own port") << "::1" << 1313 << "[::1]:1313";
    }
    void theRecordNamesTheServerAsTheUserWould() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, expected);
        Rig rig({{host.toStdString(), quint16(port)}});
        SignalRecorder recorded(rig.precise.recorded);
        QCOMPARE(rig.run(500), SyncOutcome::Completed);
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(base::fromUtf8(recorded.constFirst().at(0).value<SyncRecord>().server), expected);
    }

    // A query that fails ends the whole sync with that query's outcome, as the one-query sync
    // reports it, and sets nothing.
    void aFailedQueryEndsItAndSetsNothing_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("the third query times out")
            << "timeout" << int(SyncOutcome::TimedOut) << "    Connection Timed Out";
        QTest::newRow("the third connection is refused")
            << "refused" << int(SyncOutcome::ConnectionFailed)
            << "    Connection Failed: Connection refused";
        QTest::newRow("the third reply is unhealthy")
            << "unhealthy" << int(SyncOutcome::InvalidReply) << "    Invalid Reply from Server: ";
    }
    void aFailedQueryEndsItAndSetsNothing() {
        QFETCH(QString, failure);
        QFETCH(int, outcome);
        QFETCH(QString, logLine);
        Rig rig;
        const SyncOutcome ended = rig.run(2'345, [&](int query) {
            if (query != 3)
                return false;
            if (failure == QLatin1String("timeout")) {
                rig.clock.advanceMs(rig.timer.dueMs - rig.clock.monotonicMs());
                rig.timer.fire();
            } else if (failure == QLatin1String("refused")) {
                rig.connection.fail(QStringLiteral("Connection refused"));
            } else {
                rig.connection.comeUp();
                rig.connection.receive(nistReplyAt(rig.clock.utcQDateTime().addMSecs(2'345), '1'));
            }
            return true;
        });
        QCOMPARE(int(ended), outcome);
        QVERIFY(rig.setter.calls.isEmpty());
        QCOMPARE(rig.logMessages().size(), 1);
        QVERIFY2(rig.logMessages().constFirst().startsWith(logLine),
                 qPrintable(rig.logMessages().constFirst()));
        QCOMPARE(rig.precise.state(), PreciseSync::State::Idle);
    }

    // A server that sends its leading line end at once and reads its clock only up to 300 ms
    // later: each reply is dated by its time of day, and what is claimed holds.
    void aTimeSentLateIsDatedByItsArrival_data() {
        QTest::addColumn<qint64>("offsetMs");
        for (qint64 offset : {1'110, -3'480, 602'450})
            QTest::addRow("%lld ms", static_cast<long long>(offset)) << offset;
    }
    void aTimeSentLateIsDatedByItsArrival() {
        QFETCH(qint64, offsetMs);
        static const QList<int> Lates{0, 250, 40, 300, 120, 10, 200, 75, 290};
        Rig rig;
        SignalRecorder recorded(rig.precise.recorded);
        const QDateTime before = rig.clock.utcQDateTime();
        const Rig::Server server{[offsetMs](int) { return offsetMs; },
                                 [](int query) { return Lates.at(query % Lates.size()); }};
        QCOMPARE(rig.run(server), SyncOutcome::Completed);
        QCOMPARE(recorded.size(), 1);
        const SyncRecord record = recorded.constFirst().at(0).value<SyncRecord>();
        QVERIFY2(std::llabs(*record.offsetMs - offsetMs) <= record.uncertaintyMs,
                 record.message.c_str());
        const qint64 error = rig.errorOfTheSetClock(before, offsetMs);
        QVERIFY2(std::llabs(error) <= record.uncertaintyMs, qPrintable(QString::number(error)));
    }

    // The server's clock steps once, before one of the queries: either nothing is set and the
    // outcome says that its clock stepped, or its offset after the step lies within what is
    // claimed, and the clock is set to within that.
    void aStepOfTheServersClockIsCaughtOrHeldInTheClaim_data() {
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<qint64>("stepMs");
        QTest::addColumn<int>("atQuery");
        for (qint64 offset : {2'345, -612})
            for (qint64 step : {20, -20, 100, -100, 300, -300, 500, -500, 1'000, -1'000, -10'000})
                for (int at = 2; at <= 7; ++at)
                    QTest::addRow("offset %lld ms, step %+lld ms at query %d",
                                  static_cast<long long>(offset), static_cast<long long>(step), at)
                        << offset << step << at;
    }
    void aStepOfTheServersClockIsCaughtOrHeldInTheClaim() {
        QFETCH(qint64, offsetMs);
        QFETCH(qint64, stepMs);
        QFETCH(int, atQuery);
        Rig rig;
        SignalRecorder recorded(rig.precise.recorded);
        const QDateTime before = rig.clock.utcQDateTime();
        const SyncOutcome outcome = rig.run(
            Rig::Server{[=](int query) { return offsetMs + (query >= atQuery ? stepMs : 0); }, {}});
        QCOMPARE(recorded.size(), 1);
        const SyncRecord record = recorded.constFirst().at(0).value<SyncRecord>();
        if (rig.setter.calls.isEmpty()) {
            QCOMPARE(outcome, SyncOutcome::InvalidReply);
            QCOMPARE(QString::fromStdString(rig.display.text(DisplayFields::Field::Status)),
                     QStringLiteral("Server Clock Stepped"));
            QVERIFY2(record.message.starts_with("Server Clock Stepped, Nothing Set: "),
                     record.message.c_str());
            return;
        }
        QCOMPARE(outcome, SyncOutcome::Completed);
        const qint64 finalOffset = offsetMs + (rig.connectedAtMs.size() >= atQuery ? stepMs : 0);
        QVERIFY2(std::llabs(*record.offsetMs - finalOffset) <= record.uncertaintyMs,
                 record.message.c_str());
        const qint64 error = rig.errorOfTheSetClock(before, finalOffset);
        QVERIFY2(std::llabs(error) <= record.uncertaintyMs, qPrintable(QString::number(error)));
    }

    // A clock change the system refuses is said as the one-query sync says it (a box, which the
    // command line writes to standard error), and the history keeps what was measured.
    void aRefusedClockChangeIsSaidAndTheMeasurementKept_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("boxStart");
        QTest::newRow("no right") << "Operation not permitted" << int(ClockSetResult::Cause::Other)
                                  << "The clock was not set: Operation not permitted";
        QTest::newRow("automatic time on")
            << "Automatic time synchronization is enabled"
            << int(ClockSetResult::Cause::AutomaticTimeSync)
            << "The clock was not set: Automatic time synchronization is enabled\n\n"
               "This system already keeps its clock in step by itself";
    }
    void aRefusedClockChangeIsSaidAndTheMeasurementKept() {
        QFETCH(QString, reason);
        QFETCH(int, cause);
        QFETCH(QString, boxStart);
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Refused;
        rig.setter.refusal = reason;
        rig.setter.refusalCause = ClockSetResult::Cause(cause);
        SignalRecorder recorded(rig.precise.recorded);
        QCOMPARE(rig.run(2'345), SyncOutcome::Failed);
        QCOMPARE(rig.logMessages(), QStringList{"    Sync Failed: " + reason});
        QCOMPARE(rig.messages.shown.size(), 1);
        QVERIFY2(rig.messages.shown.constFirst().text.startsWith(boxStart),
                 qPrintable(rig.messages.shown.constFirst().text));
        QCOMPARE(rig.messages.shown.constFirst().icon, MessageBox::Icon::Warning);
        QCOMPARE(recorded.size(), 1);
        const SyncRecord record = recorded.constFirst().at(0).value<SyncRecord>();
        QCOMPARE(record.outcome, SyncOutcome::Failed);
        QVERIFY(!record.clockSet);
        QVERIFY(record.offsetMs.has_value());
        QVERIFY2(std::llabs(*record.offsetMs - 2'345) <= record.uncertaintyMs,
                 qPrintable(QString::number(*record.offsetMs)));
        QVERIFY(record.uncertaintyMs > 0 && record.uncertaintyMs < 50);
    }

    // Started again while it runs, it is cancelled: nothing is set.
    void startingAgainCancels() {
        Rig rig;
        rig.precise.start();
        rig.connection.comeUp();
        rig.connection.receive(nistReplyAt(rig.clock.utcQDateTime().addSecs(3)));
        QCOMPARE(rig.precise.state(), PreciseSync::State::Waiting);
        rig.precise.start();
        QCOMPARE(rig.precise.state(), PreciseSync::State::Idle);
        QCOMPARE(rig.connection.State(), Connection::Phase::Closed);
        QVERIFY(!rig.timer.isActive());
        QVERIFY(rig.setter.calls.isEmpty());
        QCOMPARE(rig.logMessages(), QStringList{"    Connection Aborted by User"});
    }
};

QTEST_GUILESS_MAIN(TestPreciseSync)
#include "tst_precisesync.moc"
