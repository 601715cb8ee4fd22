/*
 * Checks what a sync shows, logs, records and does to the clock, with the network, the clock, the
 * timer, the clock setter, the message box and the random numbers all faked. A test builds a Rig,
 * starts a sync through cmdSync_Click(), automaticSync() or syncConnected(), and then plays the
 * outside world by hand: it moves the clock, brings the connection up, delivers a reply or lets
 * the deadline pass. What the fakes counted and collected is then compared with the texts on
 * display and with the lines of a log in a temporary folder. Tests with a partner named _data run
 * once for each row of its table.
 */
#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "fakes/FakeSync.h"
#include "sync/BuildDate.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace base = quellmoor::base;
using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;

using Field = DisplayFields::Field;
// Lets the enum travel through QVariant, which is how QFETCH takes a value out of a test table.
Q_DECLARE_METATYPE(ClockSetResult::Cause)

namespace {
// The pieces stand at fixed places, and the tests that cut a reply depend on them: the leading
// line end is character 0, the day number 1 to 5, the date 7 to 14, the time 16 to 23 and the
// health digit 30. So left(24) holds the whole time of day and left(23) lacks its last digit. The
// day number stays 61117 whatever date is passed.
QString nistReply(const QString& date, const QString& time, char health = '0') {
    return QStringLiteral("\n61117 ") + date + u' ' + time + QStringLiteral(" 00 0 ") +
           QLatin1Char(health) + QStringLiteral(" 123.4 UTC(NIST) *\n");
}

// The faked sync with its log in a private folder.
struct Rig : FakeSync {
    // The 200 ms in the default start matter: they make the expected waits, offsets and
    // whole-second comparisons come out differently from a start on the full second.
    explicit Rig(const QDateTime& localStart = QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 200)))
        : FakeSync(localStart) {
        // dir belongs to Rig and exists only once the FakeSync base has been built, so the path is
        // set here in the body and not through the base's constructor.
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
    }

    // The message lines of the log, in order.
    QStringList logMessages() const { return logMessageLines(log.LogPath); }
    QString text(Field field) const { return QString::fromStdString(display.text(field)); }

    QTemporaryDir dir;
};

// The server's time is an hour ahead of the local clock's UTC (local is UTC+1).
const QString AheadReply = nistReply(QStringLiteral("26-03-05"), QStringLiteral("10:00:03"));
} // namespace

// Unless a test gives its Rig another start, the local clock stands at 10:00:00.200, which is
// 09:00:00.200 UTC. Replies name whole seconds of UTC, and the difference shown is the gap between
// that second and the second the local clock read at the same moment: 10:00:03 against 09:00:00
// gives 3603.
class TestClockSync : public QObject {
    Q_OBJECT
private slots:
    void connectedThenReplySetsClock() {
        Rig rig;
        rig.syncConnected();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connected"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Cancel"));
        // While a sync is under way the two result fields hold their placeholders, so figures of
        // an earlier sync cannot be taken for this one's.
        QCOMPARE(rig.text(Field::LastUpdated), QStringLiteral("_"));
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("--"));
        QCOMPARE(rig.text(Field::TimeZone), QStringLiteral("Central European Standard Time"));
        // ConnectTime holds whole seconds: the clock read 10:00:00.200 and the fraction is
        // dropped. It also carries the local offset of one hour.
        QCOMPARE(base::toQDateTime(rig.sync.ConnectTime),
                 QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0), Qt::OffsetFromUTC, 3600));
        QVERIFY(rig.logMessages().isEmpty());

        // The server stays silent for 400 ms after the connection. That pause must not show up in
        // the time set below, which is reckoned from the arrival of the reply.
        rig.clock.advanceMs(400);
        rig.connection.receive(AheadReply);
        // The middle of the reply's second: the set-up took no time, nor did the reply.
        QCOMPARE(rig.setter.calls,
                 QList<QDateTime>{QDateTime(QDate(2026, 3, 5), QTime(10, 0, 3, 500), Qt::UTC)});
        // Local clock now 11:00:03.5 (UTC+1); connected at 10:00:00 local.
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("3603 seconds"));
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Sync Complete"));
        // The stamp comes from the clock after it was set: 10:00:03.5 UTC is 11:00:03 local.
        QCOMPARE(rig.text(Field::LastUpdated), QStringLiteral("Thursday March 05 11:00:03 AM"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.connection.State(), Connection::Phase::Closed);
        QCOMPARE(rig.logMessages(),
                 QStringList{"    Sync Complete with 3603 seconds time difference"});
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void oneSecondHasNoSingular() {
        // 10:00:02 local is 09:00:02 UTC, one second short of the reply. Display and log must word
        // it alike, without a special form for one.
        Rig rig(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 2)));
        rig.syncConnected();
        rig.connection.receive(nistReply("26-03-05", "09:00:03"));
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("1 seconds"));
        QCOMPARE(rig.logMessages(),
                 QStringList{"    Sync Complete with 1 seconds time difference"});
    }

    // A draw from 0 up to but not including 1 picks one of ten entries, which the table here
    // counts from 1: 0.35 times ten is 3.5 and gives the fourth, 0.99 gives 9.9 and the tenth, 0
    // the first.
    void serverIsDrawnFromTableAfterReseed_data() {
        QTest::addColumn<float>("draw");
        QTest::addColumn<int>("entry");
        QTest::newRow("first") << 0.0f << 1;
        QTest::newRow("last") << 0.99f << 10;
        QTest::newRow("fourth") << 0.35f << 4;
    }
    void serverIsDrawnFromTableAfterReseed() {
        QFETCH(float, draw);
        QFETCH(int, entry);
        Rig rig;
        rig.random.draws = {draw};
        rig.sync.cmdSync_Click();
        QCOMPARE(rig.random.reseeds, 1);
        // entry counts from 1 and at() from 0, hence the step down by one.
        QCOMPARE(rig.connection.connectedHosts,
                 QStringList{QString::fromStdString(ServerTable::builtIn().at(entry - 1).host)});
        // Port 13 is the daytime service, which answers with the one-line reply that nistReply()
        // imitates.
        QCOMPARE(rig.connection.remotePort(), quint16(13));
    }

    // startMs is the local time of day in milliseconds. The waits fit a deadline five seconds
    // after the start rounded to a full second: 0.2 s rounds to 0 and is due at 5.0, a wait of
    // 4800 ms; 0.6 s rounds to 1 and is due at 6.0, a wait of 5400 ms. The last row rounds
    // 23:59:59.7 up to midnight and so waits 5300 ms, across the change of day.
    void refusedOrSilentServerTimesOutAfterDeadline_data() {
        QTest::addColumn<int>("startMs");
        QTest::addColumn<int>("minWaitMs");
        QTest::addColumn<int>("maxWaitMs");
        QTest::newRow("fraction .2") << 200 << 4800 << 4808;
        QTest::newRow("fraction .6 rounds up") << 600 << 5400 << 5408;
        QTest::newRow("across midnight") << 86398'000 << 5000 << 5008;
        QTest::newRow("0.3 s before midnight") << 86399'700 << 5300 << 5308;
    }
    void refusedOrSilentServerTimesOutAfterDeadline() {
        QFETCH(int, startMs);
        QFETCH(int, minWaitMs);
        QFETCH(int, maxWaitMs);
        Rig rig(QDateTime(QDate(2026, 3, 5), QTime::fromMSecsSinceStartOfDay(startMs)));
        const qint64 start = rig.clock.monotonicMs();
        rig.sync.cmdSync_Click();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connecting..."));
        QCOMPARE(rig.sync.state(), ClockSync::State::Connecting);
        rig.passDeadline();
        const qint64 waited = rig.clock.monotonicMs() - start;
        // The wait may run over by 8 ms, but a single millisecond short of the deadline fails the
        // row.
        QVERIFY2(waited >= minWaitMs && waited <= maxWaitMs, qPrintable(QString::number(waited)));
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Timeout"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.connection.closeCalls, 1);
        QCOMPARE(rig.logMessages(), QStringList{"    Connection Timed Out"});
    }

    // A connection that fails for good ends its wait at once, in the system's words; only a
    // server that does not answer is a timeout.
    void failedConnectionEndsTheWaitAtOnce() {
        Rig rig;
        SignalRecorder finished(rig.sync.finished);
        rig.sync.cmdSync_Click();
        rig.clock.advanceMs(3);
        rig.connection.fail(QStringLiteral("Connection refused"));
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Failed"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.text(Field::LastUpdated), QStringLiteral("_"));
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("--"));
        QCOMPARE(rig.connection.State(), Connection::Phase::Closed);
        QCOMPARE(rig.logMessages(), QStringList{"    Connection Failed: Connection refused"});
        // The timer has to stop with the wait. Left running, it would fire into a sync that is
        // over and could add a timeout to the failure already logged.
        QVERIFY(!rig.deadlineTimer.isActive());
        QCOMPARE(rig.sync.state(), ClockSync::State::Idle);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<SyncOutcome>(), SyncOutcome::ConnectionFailed);
        QVERIFY(rig.messages.shown.isEmpty());
        // A late word of the failed attempt changes nothing.
        rig.connection.fail(QStringLiteral("Connection refused"));
        QCOMPARE(rig.logMessages().size(), 1);
    }

    // The new sync's attempt fails; the cancelled wait beneath it still runs to its deadline.
    void failedConnectionAboveACancelledWait() {
        Rig rig;
        rig.sync.cmdSync_Click();
        rig.sync.cmdSync_Click(); // cancel
        rig.sync.cmdSync_Click(); // a new sync while the old wait runs
        rig.connection.fail(QStringLiteral("Network is unreachable"));
        // The failure ended the wait of the newest attempt and not the cancelled one beneath it,
        // so one wait is left and the timer must go on running for it. That wait then overwrites
        // the status with its own timeout.
        QCOMPARE(rig.sync.pendingConnectWaits(), 1);
        QVERIFY(rig.deadlineTimer.isActive());
        rig.passDeadline();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Timeout"));
        QCOMPARE(rig.logMessages(), (QStringList{"    Connection Aborted by User",
                                                 "    Connection Failed: Network is unreachable",
                                                 "    Connection Timed Out"}));
    }

    // The command returns at once; one timer, set once, ends a quiet wait.
    void quietWaitIsOneTimerToTheDeadline() {
        Rig rig;
        rig.sync.cmdSync_Click();
        QCOMPARE(rig.deadlineTimer.starts, 1);
        QVERIFY(rig.logMessages().isEmpty());
        rig.passDeadline();
        // Still one start after the whole wait: the deadline is reached without polling or setting
        // the timer again on the way.
        QCOMPARE(rig.deadlineTimer.starts, 1);
        QVERIFY(!rig.deadlineTimer.isActive());
        QCOMPARE(rig.sync.state(), ClockSync::State::Idle);
    }

    // A timer may fire a moment early: the wait then goes on to its deadline.
    void timerFiringEarlyDoesNotCutTheWaitShort() {
        Rig rig;
        rig.sync.cmdSync_Click();
        // The due moment is kept to show below that the timer is set for the two milliseconds that
        // remain and not for a full new wait.
        const qint64 due = rig.deadlineTimer.dueMs;
        rig.clock.advanceMs(rig.deadlineTimer.interval - 2);
        rig.deadlineTimer.fire();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connecting..."));
        QVERIFY(rig.deadlineTimer.isActive());
        QCOMPARE(rig.deadlineTimer.dueMs, due);
        rig.passDeadline();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Timeout"));
    }

    // The phase is put straight into the fake connection and no sync is begun first. So these rows
    // show that the command looks at the connection's phase to choose between starting and
    // aborting.
    void callWhileBusyAborts_data() {
        QTest::addColumn<Connection::Phase>("state");
        QTest::newRow("connecting") << Connection::Phase::Connecting;
        QTest::newRow("connected") << Connection::Phase::Connected;
    }
    void callWhileBusyAborts() {
        QFETCH(Connection::Phase, state);
        Rig rig;
        // Old results are planted so that the checks below can tell a field that was reset from
        // one that was never filled.
        rig.display.setText(Field::LastUpdated, "old stamp");
        rig.display.setText(Field::Difference, "3 seconds");
        rig.connection.state = state;
        rig.sync.cmdSync_Click();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Aborted"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.text(Field::LastUpdated), QStringLiteral("_"));
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("--"));
        QCOMPARE(rig.connection.closeCalls, 1);
        // The command that aborts does not also connect: starting again takes another click.
        QCOMPARE(rig.connection.connectCalls, 0);
        QCOMPARE(rig.logMessages(), QStringList{"    Connection Aborted by User"});
    }

    // The cancelled wait still runs out at the deadline it had, and logs its timeout then.
    void cancelDuringWaitLogsAbortThenTimeout() {
        Rig rig;
        rig.sync.cmdSync_Click();
        // dueMs is in the monotonic time of the fake clock, so it can be compared with
        // monotonicMs() once the wait is over. Cancelling must neither move this moment nor start
        // a new wait.
        const qint64 deadline = rig.deadlineTimer.dueMs;
        rig.clock.advanceMs(1000);
        rig.sync.cmdSync_Click();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Aborted"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.logMessages(), QStringList{"    Connection Aborted by User"});
        QCOMPARE(rig.sync.pendingConnectWaits(), 1);
        rig.passDeadline();
        QCOMPARE(rig.clock.monotonicMs(), deadline);
        QCOMPARE(rig.connection.connectCalls, 1);
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Timeout"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.logMessages(),
                 (QStringList{"    Connection Aborted by User", "    Connection Timed Out"}));
    }

    // A new sync started while a cancelled wait still runs: the old wait ends with the new
    // one's, the same way. Connected, it ends quietly.
    void newSyncInsideOldWaitMakesOldWaitConnectedToo() {
        Rig rig;
        rig.sync.cmdSync_Click();
        rig.sync.cmdSync_Click(); // cancel
        rig.clock.advanceMs(1000);
        rig.sync.cmdSync_Click(); // a new sync, while the old wait runs
        // One wait belongs to the cancelled sync and one to the new sync; cancelling did not
        // remove the first.
        QCOMPARE(rig.sync.pendingConnectWaits(), 2);
        rig.connection.comeUp();
        QCOMPARE(rig.connection.connectCalls, 2);
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connected"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Cancel"));
        QCOMPARE(rig.logMessages(), QStringList{"    Connection Aborted by User"});
        QCOMPARE(rig.sync.pendingConnectWaits(), 0);
        // With both waits gone the same timer now guards the reply, which is why it is active with
        // another interval.
        QCOMPARE(rig.deadlineTimer.interval, ClockSync::ReplyWaitMs);
    }

    // Timed out, the new wait takes the old one with it: one more timeout entry.
    void newSyncInsideOldWaitTimesOutBothWaits() {
        Rig rig;
        rig.sync.cmdSync_Click();
        rig.sync.cmdSync_Click(); // cancel
        rig.clock.advanceMs(1000);
        rig.sync.cmdSync_Click();
        // The first click at 10:00:00.2 is due at 10:00:05 and the third, a second later, at
        // 10:00:06. Passing the deadline once is enough to end both waits, with one log entry for
        // each.
        rig.passDeadline();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Timeout"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.logMessages(),
                 (QStringList{"    Connection Aborted by User", "    Connection Timed Out",
                              "    Connection Timed Out"}));
        QCOMPARE(rig.sync.pendingConnectWaits(), 0);
        QVERIFY(!rig.deadlineTimer.isActive());
    }

    // The reply right on the heels of the connection: the connection coming up is what ends
    // the wait, so the reply finds it ended and the sync ends as a success, with no timeout.
    void replyRightAfterConnectingEndsTheSync() {
        Rig rig;
        // Changed before the sync starts, so the check below shows that the zone's name was read
        // and displayed even though the reply followed the connection without a pause.
        rig.timeZone.record = QStringLiteral("Changed Zone");
        rig.sync.cmdSync_Click();
        rig.clock.advanceMs(300);
        rig.connection.comeUp();
        rig.connection.receive(AheadReply);
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("3603 seconds"));
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Sync Complete"));
        QCOMPARE(rig.text(Field::TimeZone), QStringLiteral("Changed Zone"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QVERIFY(!rig.deadlineTimer.isActive());
        QCOMPARE(rig.logMessages(),
                 QStringList{"    Sync Complete with 3603 seconds time difference"});
    }

    // The zone's name from the system is shown byte for byte in UTF-8, whatever its script.
    void theTimeZoneNameKeepsCharactersBeyondAscii() {
        Rig rig;
        // The name mixes characters that take one, two, three and four bytes in UTF-8. The last is
        // a surrogate pair in QString and must come out as the single sequence F0 9F 95 90, not as
        // two halves converted apart.
        rig.timeZone.record =
            QStringLiteral("Mitteleurop\u00E4isch \u2013 \u6642 ") + QChar(0xD83D) + QChar(0xDD50);
        rig.syncConnected();
        rig.connection.receive(AheadReply);
        QVERIFY(rig.display.text(Field::TimeZone) ==
                "Mitteleurop\xC3\xA4isch \xE2\x80\x93 \xE6\x99\x82 \xF0\x9F\x95\x90");
    }

    // Each sync measures from its own connection, not from the ConnectTime of the one before.
    void secondSyncMeasuresFromItsOwnConnection() {
        Rig rig;
        rig.syncConnected();
        // Names the very second the clock reads, so the first sync shows 0 and leaves the clock
        // alone. The second then starts from a known 10:00:00.2 UTC, where 10:00:02 is 2 seconds
        // off; measured from the first connection it would be 3602.
        rig.connection.receive(nistReply("26-03-05", "09:00:00"));
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("0 seconds"));

        rig.clock.advanceMs(3600'000); // an hour later, 11:00:00 local
        rig.syncConnected();
        rig.connection.receive(nistReply("26-03-05", "10:00:02"));
        QCOMPARE(rig.logMessages().at(1),
                 QStringLiteral("    Sync Complete with 2 seconds time difference"));
    }

    // The first sync sets the clock back 55 s, so its ConnectTime lies after the moment the
    // second connection comes up on the wall clock, though it is the older one.
    void secondSyncAfterClockWasSetBack() {
        Rig rig;
        rig.syncConnected();
        // The clock is set to the middle of the named second, 08:59:05.5 UTC, which is 09:59:05.5
        // local. Ten seconds later the second reply is 2 seconds ahead of 08:59:15; against the
        // first ConnectTime, 10:00:00 local, it would come out as 43.
        rig.connection.receive(nistReply("26-03-05", "08:59:05"));
        QCOMPARE(rig.clock.localQDateTime().time(), QTime(9, 59, 5, 500));

        rig.clock.advanceMs(10'000); // 09:59:15.5 local
        rig.syncConnected();
        rig.connection.receive(nistReply("26-03-05", "08:59:17"));
        QCOMPARE(rig.logMessages().at(1),
                 QStringLiteral("    Sync Complete with 2 seconds time difference"));
    }

    // Where the clock is set: the middle of the named second, plus the one-way trip (half
    // the connection's set-up) and the time since the reply's time of day came in full: the
    // server may send its first bytes before it reads its clock.
    void clockIsSetToMiddleOfSecondPlusTripAndAge_data() {
        // cutAt splits the reply in two and restAfterMs is the pause between the pieces. With a
        // cut at 24 the time of day is complete in the first piece, so 30 ms of age are added:
        // 3.500 + 0.040 + 0.030 = 3.570. With a cut at 10 or 23 it is complete only in the second
        // piece, and the pause does not count: 3.540.
        QTest::addColumn<int>("lookupMs");
        QTest::addColumn<int>("setUpMs");
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<int>("restAfterMs");
        QTest::addColumn<QTime>("target");
        QTest::newRow("instant") << 0 << 0 << 10 << 0 << QTime(10, 0, 3, 500);
        QTest::newRow("80 ms set-up") << 0 << 80 << 10 << 0 << QTime(10, 0, 3, 540);
        QTest::newRow("80 ms set-up, the time 30 ms after the first bytes")
            << 0 << 80 << 10 << 30 << QTime(10, 0, 3, 540);
        QTest::newRow("80 ms set-up, the line end 30 ms after the time")
            << 0 << 80 << 24 << 30 << QTime(10, 0, 3, 570);
        QTest::newRow("80 ms set-up, the time's last digit 30 ms later")
            << 0 << 80 << 23 << 30 << QTime(10, 0, 3, 540);
        // Half of 1200 ms is 600 ms, which carries the target from 3.5 past the full second to
        // 4.1.
        QTest::newRow("slow link") << 0 << 1200 << 10 << 0 << QTime(10, 0, 4, 100);
        // The name's lookup is no part of the trip.
        QTest::newRow("after a 300 ms lookup") << 300 << 80 << 10 << 0 << QTime(10, 0, 3, 540);
    }
    void clockIsSetToMiddleOfSecondPlusTripAndAge() {
        QFETCH(int, lookupMs);
        QFETCH(int, setUpMs);
        QFETCH(int, cutAt);
        QFETCH(int, restAfterMs);
        QFETCH(QTime, target);
        Rig rig;
        rig.sync.cmdSync_Click();
        if (lookupMs > 0) {
            rig.clock.advanceMs(lookupMs);
            // Ends the lookup, and the set-up time is counted from here. Counted from the click it
            // would be 380 ms, and the target would be 3.690 and not 3.540.
            rig.connection.lookUp();
        }
        rig.clock.advanceMs(setUpMs);
        rig.connection.comeUp();
        rig.connection.receive(AheadReply.left(cutAt));
        rig.clock.advanceMs(restAfterMs);
        rig.connection.receive(AheadReply.mid(cutAt));
        QCOMPARE(rig.setter.calls, QList<QDateTime>{QDateTime(QDate(2026, 3, 5), target, Qt::UTC)});
    }

    // A server that sends its first bytes at once and reads its clock only later: what the
    // history is told (offset within its uncertainty) holds the server's true offset, and
    // the clock is set to within half a second and the one-way trip of the server's.
    void recordHoldsTheTruthWhenTheTimeComesLate_data() {
        // firstBytes follows the places in nistReply(): 1 is the line end alone, 15 reaches to the
        // end of the date, 24 to the end of the time, and 60 is longer than the reply, so nothing
        // is left for the second piece.
        QTest::addColumn<int>("firstBytes"); // sent at once; the rest after the delay
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<qint64>("serverAheadMs");
        QTest::newRow("all at once") << 60 << 0 << qint64(300);
        QTest::newRow("the line end at once, the time 700 ms later") << 1 << 700 << qint64(300);
        QTest::newRow("the date at once, the time 900 ms later") << 15 << 900 << qint64(-450);
        QTest::newRow("the time at once, the line end 700 ms later") << 24 << 700 << qint64(300);
        // The tightest row. The server reads its clock at 10:00:01.050 and writes 10:00:01; the
        // reply comes at 09:00:00.730 by the local clock. The offset is 10:00:01.540 less that,
        // 3600810 ms, which is 490 off the true 3600320 and just within the 540 allowed. Reckoned
        // from the first bytes, 450 ms earlier, it would be 940 off.
        QTest::newRow("the line end at once, the time 450 ms later, an hour ahead")
            << 1 << 450 << qint64(3'600'320);
    }
    void recordHoldsTheTruthWhenTheTimeComesLate() {
        QFETCH(int, firstBytes);
        QFETCH(int, delayMs);
        QFETCH(qint64, serverAheadMs);
        constexpr qint64 SetUpMs = 80;
        Rig rig; // local UTC 09:00:00.200
        // Both clocks are noted before the sync. The sync may set the wall clock, so the true time
        // afterwards is this start plus the monotonic time that has passed.
        const QDateTime trueStart = rig.clock.utcQDateTime();
        const qint64 monotonicStart = rig.clock.monotonicMs();
        QList<SyncRecord> records;
        const quellmoor::base::Subscription recording =
            rig.sync.recorded.connect([&](const SyncRecord& record) { records.append(record); });
        rig.sync.cmdSync_Click();
        rig.clock.advanceMs(SetUpMs);
        rig.connection.comeUp();
        // The server reads its clock as it sends the time of day.
        const bool timeFirst = firstBytes >= 24;
        // When the time of day goes out with the first bytes the server reads its clock now, and
        // otherwise only after the delay. Writing it as HH:mm:ss drops the fraction, which is what
        // the half second of uncertainty has to cover.
        const QDateTime read =
            rig.clock.utcQDateTime().addMSecs(serverAheadMs + (timeFirst ? 0 : delayMs));
        const QString reply = nistReply(read.toString(QStringLiteral("yy-MM-dd")),
                                        read.toString(QStringLiteral("HH:mm:ss")));
        rig.connection.receive(reply.left(firstBytes));
        rig.clock.advanceMs(delayMs);
        rig.connection.receive(reply.mid(firstBytes));
        QCOMPARE(records.size(), 1);
        const SyncRecord& record = records.constFirst();
        QVERIFY(record.offsetMs.has_value());
        const QString claim = QStringLiteral("%1 +/- %2 for %3")
                                  .arg(*record.offsetMs)
                                  .arg(record.uncertaintyMs)
                                  .arg(serverAheadMs);
        QVERIFY2(std::llabs(*record.offsetMs - serverAheadMs) <= record.uncertaintyMs,
                 qPrintable(claim));
        // No call means that the clock agreed with the reply to the second and was left alone, as
        // when a server 300 ms ahead sends its time at once: the two clocks then read the same
        // second.
        if (!rig.setter.calls.isEmpty()) {
            const QDateTime serverNow =
                trueStart.addMSecs(rig.clock.monotonicMs() - monotonicStart + serverAheadMs);
            const qint64 error = serverNow.msecsTo(rig.setter.calls.constLast());
            // Half a second for the dropped fraction and half the 80 ms set-up for the trip, 540
            // ms in all.
            QVERIFY2(std::llabs(error) <= 500 + SetUpMs / 2, qPrintable(QString::number(error)));
        }
    }

    // The local clock starts at 09:00:00.200 UTC. It agrees with the reply when, at the
    // moment the server read its clock (half the set-up before the reply came), it read
    // the reply's second; then it is not touched and the sync shows 0 seconds.
    void clockThatAgreesIsLeftAlone_data() {
        // The long set-ups show the rule at its edges. After 1598 ms the reply comes at
        // 09:00:01.798; less 799 that is 09:00:00.999, still the second 00. After 1800 ms it comes
        // at 09:00:02.000; less 900 that is 09:00:01.100, which agrees with 09:00:01 and differs
        // from 09:00:00.
        QTest::addColumn<QString>("replyTime");
        QTest::addColumn<int>("setUpMs");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<int>("setCalls");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("same second")
            << "09:00:00" << 0 << false << 0 << "    Sync Complete with 0 seconds time difference";
        QTest::newRow("same second, its last moment")
            << "09:00:00" << 1598 << false << 0
            << "    Sync Complete with 0 seconds time difference";
        QTest::newRow("one second ahead")
            << "09:00:01" << 0 << false << 1 << "    Sync Complete with 1 seconds time difference";
        QTest::newRow("one second behind")
            << "08:59:59" << 0 << false << 1 << "    Sync Complete with 1 seconds time difference";
        QTest::newRow("the trip makes them agree")
            << "09:00:01" << 1800 << false << 0
            << "    Sync Complete with 0 seconds time difference";
        QTest::newRow("the trip makes them differ")
            << "09:00:00" << 1800 << false << 1
            << "    Sync Complete with 1 seconds time difference";
        QTest::newRow("dry run, same second")
            << "09:00:00" << 0 << true << 0 << "    Query Complete with 0 seconds time difference";
        QTest::newRow("dry run, one second ahead")
            << "09:00:01" << 0 << true << 1 << "    Query Complete with 1 seconds time difference";
    }
    void clockThatAgreesIsLeftAlone() {
        QFETCH(QString, replyTime);
        QFETCH(int, setUpMs);
        QFETCH(bool, dryRun);
        QFETCH(int, setCalls);
        QFETCH(QString, logLine);
        Rig rig;
        // A dry run still passes the request to the setter, which answers NotSet. That is why a
        // dry run can expect one call while the clock must not move.
        if (dryRun)
            rig.setter.behaviour = ClockSetResult::NotSet;
        rig.sync.cmdSync_Click();
        rig.clock.advanceMs(setUpMs);
        rig.connection.comeUp();
        const QDateTime before = rig.clock.utcQDateTime();
        rig.connection.receive(nistReply("26-03-05", replyTime));
        QCOMPARE(rig.setter.calls.size(), setCalls);
        if (setCalls == 0 || dryRun)
            QCOMPARE(rig.clock.utcQDateTime(), before);
        QCOMPARE(rig.logMessages(), QStringList{logLine});
        // The expected texts are cut out of the log line. mid(4) drops the four blanks of its
        // indent, and what stands before the word with is the status.
        QCOMPARE(rig.text(Field::Status), logLine.mid(4).section(QStringLiteral(" with "), 0, 0));
        // Split at single blanks, the four of the indent give parts 0 to 3, the two words of the
        // status 4 and 5, and the word with 6. Parts 7 and 8 are then the number and its unit,
        // such as 0 seconds.
        QCOMPARE(rig.text(Field::Difference), logLine.section(u' ', 7, 8));
        QVERIFY(rig.text(Field::LastUpdated) != QStringLiteral("_"));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    // A reply is judged once its line has ended, wherever it was cut: a health digit that
    // comes in a later piece is read. The peer's close or the reply wait judge what has come.
    void replyIsJudgedOnceItsLineHasEnded_data() {
        // cuts are places in the whole reply, in rising order, at which one piece ends and the
        // next begins.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<int>>("cuts");
        QTest::addColumn<QString>("status");
        const QString unhealthy = nistReply("26-03-05", "10:00:03", '2');
        // Unhealthy by its digit at place 30 alone. Date and time are complete after 24
        // characters, so a sync that judged the reply at that point would set the clock.
        QTest::newRow("good, cut at 10 and 24")
            << AheadReply << QList<int>{10, 24} << QStringLiteral("Sync Complete");
        QTest::newRow("unhealthy, cut at 24")
            << unhealthy << QList<int>{24} << QStringLiteral("Invalid Reply");
        QList<int> everyCharacter;
        // Cuts after each character but the last, so the closing line end arrives as a piece of
        // its own.
        for (int at = 1; at < unhealthy.size(); ++at)
            everyCharacter.append(at);
        QTest::newRow("unhealthy, one character at a time")
            << unhealthy << everyCharacter << QStringLiteral("Invalid Reply");
        QTest::newRow("good, the leading line end alone first")
            << AheadReply << QList<int>{1} << QStringLiteral("Sync Complete");
    }
    void replyIsJudgedOnceItsLineHasEnded() {
        QFETCH(QString, reply);
        QFETCH(QList<int>, cuts);
        QFETCH(QString, status);
        Rig rig;
        rig.syncConnected();
        int from = 0;
        for (int cut : cuts) {
            rig.connection.receive(reply.mid(from, cut - from));
            from = cut;
            // Until the last piece has come nothing may be judged, not even after a first piece
            // that is just the leading line end: the status stays and the setter is not asked.
            QCOMPARE(rig.text(Field::Status), QStringLiteral("Connected"));
            QVERIFY(rig.setter.calls.isEmpty());
        }
        rig.connection.receive(reply.mid(from));
        QCOMPARE(rig.text(Field::Status), status);
        QCOMPARE(rig.setter.calls.size(), status == QStringLiteral("Sync Complete") ? 1 : 0);
        // Anything after the handled reply is not read again.
        rig.connection.receive(reply);
        QCOMPARE(rig.logMessages().size(), 1);
    }

    // The move is what is shown, not the time the reply's pieces or the time service took.
    void differenceIsTheMoveAlone_data() {
        // The first column is the pause inside the reply, the second the time the setter takes to
        // answer. The last row lets 13 seconds go by in all, and none of them may be added to the
        // 100.
        QTest::addColumn<int>("pieceGapMs");
        QTest::addColumn<int>("answerAfterMs");
        QTest::newRow("the time service answers 10 s later") << 0 << 10'000;
        QTest::newRow("the reply in two pieces 3 s apart") << 3'000 << 0;
        QTest::newRow("both") << 3'000 << 10'000;
    }
    void differenceIsTheMoveAlone() {
        QFETCH(int, pieceGapMs);
        QFETCH(int, answerAfterMs);
        Rig rig; // local UTC 09:00:00.2; the server is 100 s ahead
        rig.setter.answersLater = true;
        rig.syncConnected();
        // 09:01:40 is 100 seconds after 09:00:00, the second in which the time of day arrives.
        const QString reply = nistReply("26-03-05", "09:01:40");
        // The time of day comes first; its line ends in the second piece.
        rig.connection.receive(reply.left(24));
        rig.clock.advanceMs(pieceGapMs);
        rig.connection.receive(reply.mid(24));
        // The setter has been asked and holds its answer back, so the sync stands between the
        // reply and its ending until answer() is called.
        QVERIFY(rig.setter.isAsked());
        rig.clock.advanceMs(answerAfterMs);
        rig.setter.answer();
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("100 seconds"));
        QCOMPARE(rig.logMessages(),
                 QStringList{"    Sync Complete with 100 seconds time difference"});
    }

    // While the system is asked to set the clock (a password prompt may be up), the sync
    // waits for the answer with the connection closed; the command starts and cancels nothing
    // meanwhile, and the answer ends the sync once.
    void commandWhileTheClockIsBeingSetDoesNothing() {
        Rig rig;
        rig.setter.answersLater = true;
        rig.syncConnected();
        rig.connection.receive(AheadReply);
        QCOMPARE(rig.sync.state(), ClockSync::State::SettingClock);
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Setting the clock..."));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Cancel"));
        QCOMPARE(rig.connection.State(), Connection::Phase::Closed);
        // No deadline runs against the setter: the 30 seconds that follow would outlast both the
        // connection wait and the reply wait.
        QVERIFY(!rig.deadlineTimer.isActive());
        rig.clock.advanceMs(30'000);
        rig.sync.cmdSync_Click();
        // Still the one connection from the start, and no abort in the log: the caption says
        // Cancel, but at this stage the command has no effect.
        QCOMPARE(rig.connection.connectCalls, 1);
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Setting the clock..."));
        QVERIFY(rig.logMessages().isEmpty());
        rig.setter.answer();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Sync Complete"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.sync.state(), ClockSync::State::Idle);
        QCOMPARE(rig.logMessages(),
                 QStringList{"    Sync Complete with 3603 seconds time difference"});
    }

    // The program ends while the system is asked: the answer still reaches the log, and no
    // box opens for it.
    void abandonWhileTheClockIsBeingSetLogsTheAnswer() {
        Rig rig;
        rig.setter.answersLater = true;
        // A refusal is the telling case, since in a sync started by hand it normally opens a box.
        rig.setter.behaviour = ClockSetResult::Refused;
        SignalRecorder finished(rig.sync.finished);
        rig.syncConnected();
        rig.connection.receive(AheadReply);
        rig.sync.abandon();
        // abandon() does not end the sync here. The request is already with the system, so its
        // answer is awaited, and the sync becomes Idle only when it comes.
        QCOMPARE(rig.sync.state(), ClockSync::State::SettingClock);
        rig.setter.answer();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(rig.logMessages(), QStringList{"    Sync Failed: Operation not permitted"});
        QVERIFY(rig.messages.shown.isEmpty());
        QCOMPARE(rig.sync.state(), ClockSync::State::Idle);
    }

    void silentServerTimesOutAfterReplyWait() {
        Rig rig;
        rig.syncConnected();
        QVERIFY(rig.deadlineTimer.isActive());
        QCOMPARE(rig.deadlineTimer.interval, 5000);
        // Fired by hand with the clock standing still, and the reply wait ends all the same. It
        // takes the timer at its word, whereas the connection wait checks its deadline again and
        // goes on if the timer came early.
        rig.deadlineTimer.fire();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Timeout"));
        QCOMPARE(rig.text(Field::LastUpdated), QStringLiteral("_"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.connection.State(), Connection::Phase::Closed);
        QCOMPARE(rig.logMessages(), QStringList{"    Connection Timed Out"});
    }

    void unusableReplies_data() {
        // The last column is the whole log line. Control characters are written as escapes, and
        // the text is cut to 48 characters after that: the line end at the start counts as the
        // four of \x0a, which is why the long replies break off inside UTC(NIST).
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("peerCloses");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("closed with nothing") << "" << true << "    Invalid Reply from Server: ";
        // Too short to hold a time and without a closing line end, so it is judged either when the
        // peer closes, in this row, or when the reply wait runs out, in the next.
        QTest::newRow("short, then closed")
            << "\n61117 26-03" << true << "    Invalid Reply from Server: \\x0a61117 26-03";
        QTest::newRow("short, server keeps quiet")
            << "\n61117 26-03" << false << "    Invalid Reply from Server: \\x0a61117 26-03";
        QTest::newRow("impossible date")
            << nistReply("26-02-30", "10:00:00") << false
            << "    Invalid Reply from Server: \\x0a61117 26-02-30 10:00:00 00 0 0 123.4 UTC(NIS";
        QTest::newRow("server says it is unhealthy")
            << nistReply("26-03-05", "10:00:03", '1') << false
            << "    Invalid Reply from Server: \\x0a61117 26-03-05 10:00:03 00 0 1 123.4 UTC(NIS";
        // 00 falls in 2100, the century after the earliest day, and 2100 has no 29 February.
        QTest::newRow("dated before the build")
            << nistReply("00-02-29", "10:00:03") << false
            << "    Invalid Reply from Server: \\x0a61117 00-02-29 10:00:03 00 0 0 123.4 UTC(NIS";
        QTest::newRow("long junk is cut")
            << QString(200, u'z') << false << "    Invalid Reply from Server: " + QString(48, u'z');
    }
    void unusableReplies() {
        QFETCH(QString, received);
        QFETCH(bool, peerCloses);
        QFETCH(QString, logLine);
        Rig rig;
        rig.syncConnected();
        const QDateTime before = rig.clock.utcQDateTime();
        // The text is laid in the fake's buffer without telling the sync, so that the test can
        // choose what makes it look: the peer's close or the arrival of data.
        rig.connection.pending = received;
        if (peerCloses) {
            rig.connection.peerCloses();
        } else {
            emit rig.connection.dataArrival(received.size());
            // A reply with a complete line has been judged by now and the state has moved on. Only
            // the rows without one are still waiting and need the timer.
            if (rig.sync.state() == ClockSync::State::AwaitingReply)
                rig.deadlineTimer.fire(); // no line end: the reply wait judges it
        }
        QVERIFY(rig.setter.calls.isEmpty());
        // The clock must not have moved, and the fields must look as if no result had been found.
        QCOMPARE(rig.clock.utcQDateTime(), before);
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Invalid Reply"));
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("--"));
        QCOMPARE(rig.text(Field::LastUpdated), QStringLiteral("_"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.connection.State(), Connection::Phase::Closed);
        QCOMPARE(rig.logMessages(), QStringList{logLine});
    }

    // The box says the clock was not set, and why in the system's words; where the system
    // keeps the clock in step itself, also how to let this program set it.
    void earliestReplyDateIsTheBuildDate() {
        Rig rig;
        // A second ClockSync is built on the same fakes, so that the date read is the one an
        // object starts out with, untouched by a call of setEarliestReplyDate() on the rig's own.
        const ClockSync fresh({rig.connection, rig.clock, rig.setter, rig.deadlineTimer, rig.random,
                               rig.timeZone, rig.locale, rig.messages, rig.display, rig.log});
        QVERIFY(BuildInfo::buildDate().ok());
        QVERIFY(fresh.earliestReplyDate() == BuildInfo::buildDate());
    }

    // The reply's day number tells a date before the build from one a century after it.
    void replyFromBeforeTheBuildIsNotUsed_data() {
        // The day numbers run with the dates, 61104 for 5 March, one less for the day before and
        // one more for the day after. The limit itself is still accepted.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dayNumber");
        QTest::addColumn<bool>("used");
        QTest::newRow("the build day") << "26-03-05"
                                       << "61104" << true;
        QTest::newRow("the day before") << "26-03-04"
                                        << "61103" << false;
        QTest::newRow("a day after") << "26-03-06"
                                     << "61105" << true;
    }
    void replyFromBeforeTheBuildIsNotUsed() {
        QFETCH(QString, date);
        QFETCH(QString, dayNumber);
        QFETCH(bool, used);
        Rig rig;
        // Fixes the limit to a known day; otherwise the rows would turn on the day the program was
        // built.
        rig.sync.setEarliestReplyDate(base::toYearMonthDay(QDate(2026, 3, 5)));
        rig.syncConnected();
        // nistReply() writes the same day number for any date, so it is replaced with the one that
        // belongs to this row. Left in place, it would contradict the date under test.
        rig.connection.receive(nistReply(date, QStringLiteral("09:00:07"))
                                   .replace(QStringLiteral("61117"), dayNumber));
        QCOMPARE(rig.setter.calls.size(), used ? 1 : 0);
        QCOMPARE(rig.text(Field::Status),
                 used ? QStringLiteral("Sync Complete") : QStringLiteral("Invalid Reply"));
    }

    void refusedClockChangeIsAFailure_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<ClockSetResult::Cause>("cause");
        // boxStart and boxAdvice are the two ends of the box's text; what stands between them is
        // not checked. An empty advice means that the box has nothing beyond its start.
        QTest::addColumn<QString>("boxStart");
        QTest::addColumn<QString>("boxAdvice");
        QTest::newRow("no right") << "Operation not permitted" << ClockSetResult::Cause::Other
                                  << "The clock was not set: Operation not permitted" << QString();
        QTest::newRow("automatic time on")
            << "Automatic time synchronization is enabled"
            << ClockSetResult::Cause::AutomaticTimeSync
            << "The clock was not set: Automatic time synchronization is enabled\n\n"
               "This system already keeps its clock in step by itself"
            << "switch off automatic time in the desktop's Date & Time settings, or run:\n\n"
               "    timedatectl set-ntp false";
    }
    void refusedClockChangeIsAFailure() {
        QFETCH(QString, reason);
        QFETCH(ClockSetResult::Cause, cause);
        QFETCH(QString, boxStart);
        QFETCH(QString, boxAdvice);
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Refused;
        rig.setter.refusal = reason;
        rig.setter.refusalCause = cause;
        QStringList stateWhenShown;
        // Runs at the moment the box opens. A box can keep the user waiting for as long as he
        // likes, so by then the button must already say Sync and the connection must be closed, as
        // the last check demands.
        rig.messages.onShow = [&] {
            stateWhenShown << QString::fromStdString(rig.display.syncCaption())
                           << phaseName(rig.connection.State());
        };
        rig.syncConnected();
        rig.connection.receive(AheadReply);
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Sync Failed"));
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("--"));
        QCOMPARE(rig.text(Field::LastUpdated), QStringLiteral("_"));
        QCOMPARE(rig.logMessages(), QStringList{"    Sync Failed: " + reason});
        QCOMPARE(rig.messages.shown.size(), 1);
        const FakeMessageBox::Shown& box = rig.messages.shown.at(0);
        QVERIFY2(box.text.startsWith(boxStart), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(boxAdvice), qPrintable(box.text));
        // endsWith() holds for an empty string whatever the text, so without this comparison the
        // first row would let extra advice pass.
        if (boxAdvice.isEmpty())
            QCOMPARE(box.text, boxStart);
        QCOMPARE(box.title, QString());
        QCOMPARE(box.icon, MessageBox::Icon::Warning);
        QCOMPARE(stateWhenShown, (QStringList{"Sync", "Closed"}));
    }

    // Where the system keeps the clock in step itself, the user who pressed Sync is offered
    // to switch that off; only a yes does it, and then a fresh sync sets the clock.
    void automaticTimeIsSwitchedOffOnlyAtTheUsersWord_data() {
        // yes is the user's answer, switchable whether the system then agrees, and offRequests how
        // often it was asked to switch automatic time off. Without a yes that must stay at 0.
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("switchable");
        QTest::addColumn<int>("offRequests");
        QTest::addColumn<QString>("statusAfter");
        QTest::newRow("yes") << true << true << 1 << "Sync Complete";
        QTest::newRow("no") << false << true << 0 << "Sync Failed";
        QTest::newRow("yes, but the system says no") << true << false << 1 << "Sync Failed";
    }
    void automaticTimeIsSwitchedOffOnlyAtTheUsersWord() {
        QFETCH(bool, yes);
        QFETCH(bool, switchable);
        QFETCH(int, offRequests);
        QFETCH(QString, statusAfter);
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Refused;
        rig.setter.refusal = QStringLiteral("Automatic time synchronization is enabled");
        rig.setter.refusalCause = ClockSetResult::Cause::AutomaticTimeSync;
        rig.setter.automaticTimeSwitchable = switchable;
        rig.messages.answer = yes;
        rig.syncConnected();
        rig.connection.receive(AheadReply);
        QCOMPARE(rig.messages.asked.size(), 1);
        const QStringList& asked = rig.messages.asked.constFirst();
        QVERIFY2(asked.at(0).startsWith("The clock was not set: Automatic time synchronization "
                                        "is enabled\n"),
                 qPrintable(asked.at(0)));
        // The question names the size of the error, 10:00:03 against 09:00:00, so that the user
        // knows what leaving the clock alone would mean.
        QVERIFY2(asked.at(0).contains("differs from this one by 3603 seconds."),
                 qPrintable(asked.at(0)));
        QCOMPARE(asked.at(1), QStringLiteral("Switch Automatic Time Off and Set the Clock"));
        QCOMPARE(asked.at(2), QStringLiteral("Leave It As It Is"));
        QCOMPARE(rig.setter.automaticTimeOffRequests, offRequests);
        // Consent leads to a whole new sync with a connection of its own, because the first reply
        // has aged while the question was open. The test has to bring that connection up and
        // answer it again.
        if (yes && switchable) {
            QCOMPARE(rig.connection.connectCalls, 2);
            rig.connection.comeUp();
            rig.connection.receive(AheadReply);
        } else {
            QCOMPARE(rig.connection.connectCalls, 1);
        }
        QCOMPARE(rig.text(Field::Status), statusAfter);
        // A second box opens only when the user agreed and the system did not. After a plain no
        // the question itself has said everything, and no further box follows.
        QCOMPARE(rig.messages.shown.size(), yes && !switchable ? 1 : 0);
        if (yes && !switchable)
            QCOMPARE(rig.messages.shown.constFirst().text,
                     QStringLiteral("Automatic time was not switched off: Access denied"));
        // The first refusal stays the first entry in the log, whatever the new sync adds after it.
        QCOMPARE(rig.logMessages().constFirst(),
                 QStringLiteral("    Sync Failed: Automatic time synchronization is enabled"));
    }

    // The schedule's sync is never offered anything: it opens no box at all.
    void automaticSyncNeverSwitchesAutomaticTimeOff() {
        Rig rig;
        rig.setter.behaviour = ClockSetResult::Refused;
        rig.setter.refusalCause = ClockSetResult::Cause::AutomaticTimeSync;
        // Had the question been asked, it would have been answered with yes. The 0 requests below
        // therefore show that it was never put.
        rig.messages.answer = true;
        rig.sync.automaticSync();
        rig.connection.comeUp();
        rig.connection.receive(AheadReply);
        QVERIFY(rig.messages.asked.isEmpty());
        QVERIFY(rig.messages.shown.isEmpty());
        QCOMPARE(rig.setter.automaticTimeOffRequests, 0);
    }

    void dryRunQueriesOnly() {
        Rig rig;
        // NotSet is neither a success nor a refusal: the result is worded as a query, and the
        // clock keeps its time.
        rig.setter.behaviour = ClockSetResult::NotSet;
        rig.syncConnected();
        rig.clock.advanceMs(800); // local UTC 09:00:01.0, server 10:00:03
        rig.connection.receive(AheadReply);
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Query Complete"));
        // The reply's second less the second the clock read, 10:00:03 against 09:00:01. The half
        // second that would be added when setting the clock plays no part in the figure.
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("3602 seconds"));
        // Still 10 o'clock local; a clock set to the reply would read 11.
        QCOMPARE(rig.clock.localQDateTime().time().hour(), 10);
        QCOMPARE(rig.logMessages(),
                 QStringList{"    Query Complete with 3602 seconds time difference"});
    }

    void differenceAcrossMidnightIsTheTrueGap() {
        // 23:59:57 local is 22:59:57 UTC, four seconds before the reply. Taking the local times of
        // day alone, 00:00:01 less 23:59:57, would give -86396 seconds.
        Rig rig(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 57)));
        rig.syncConnected();
        // Local is UTC+1: 00:00:01 local on the 6th is 23:00:01 UTC on the 5th.
        rig.connection.receive(nistReply("26-03-05", "23:00:01"));
        QCOMPARE(rig.text(Field::Difference), QStringLiteral("4 seconds"));
    }

    void loggingOffWritesNothing() {
        Rig rig;
        rig.log.LogEnabled = false;
        // Start, cancel and the old wait's timeout: with logging on, these would write two
        // entries. With it off, not even an empty file may appear.
        rig.sync.cmdSync_Click();
        rig.sync.cmdSync_Click();
        rig.passDeadline();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Timeout"));
        QVERIFY(!QFile::exists(rig.log.LogPath));
    }

    void logFailureDuringCommandShowsDescription() {
        Rig rig;
        // A folder in the log's place makes writing fail whatever rights the test runs with, which
        // a file with its permissions taken away would not do for root.
        QVERIFY(QDir().mkdir(rig.log.LogPath));
        rig.sync.cmdSync_Click();
        rig.passDeadline();
        // The sync's own ending is shown in full before the log's trouble: a failed entry must not
        // leave the status or the button half way.
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connection Timeout"));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Sync"));
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(
            rig.messages.shown.at(0).text,
            QStringLiteral("Cannot write to the log file %1: it is a folder, not a regular file")
                .arg(rig.log.LogPath));
        QCOMPARE(rig.messages.shown.at(0).title, QString());
        QCOMPARE(rig.messages.shown.at(0).icon, MessageBox::Icon::None);
    }

    void logFailureOnSuccessEntryIsShownAfterHandler() {
        Rig rig;
        rig.syncConnected();
        // Made only after the connection is up, so the entry about the finished sync is the one
        // that fails.
        QVERIFY(QDir().mkdir(rig.log.LogPath));
        QString captionWhenShown;
        rig.messages.onShow = [&] {
            captionWhenShown = QString::fromStdString(rig.display.syncCaption());
        };
        rig.connection.receive(AheadReply);
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Sync Complete"));
        QCOMPARE(rig.messages.shown.size(), 1);
        QVERIFY2(rig.messages.shown.at(0).text.startsWith("Cannot write to the log file "),
                 qPrintable(rig.messages.shown.at(0).text));
        // The button was back to Sync when the box opened, so the handling of the reply was over
        // by then and not held up in the middle by an open box.
        QCOMPARE(captionWhenShown, QStringLiteral("Sync"));
    }

    // The schedule's sync tells what it meets in the status and the log alone; the same
    // failure in a sync the user started opens its box.
    void automaticSyncOpensNoBox_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("status");
        // Each failure is run both ways, which makes six rows. The pairs differ in who started the
        // sync, and the status expected is the same for both.
        for (bool automatic : {true, false}) {
            const char* who = automatic ? "automatic" : "by hand";
            QTest::addRow("clock refused, %s", who) << "refused" << automatic << "Sync Failed";
            QTest::addRow("log unwritable, %s", who) << "log" << automatic << "Connection Timeout";
            QTest::addRow("connection cannot start, %s", who)
                << "connect" << automatic << "Connecting...";
        }
    }
    void automaticSyncOpensNoBox() {
        QFETCH(QString, failure);
        QFETCH(bool, automatic);
        QFETCH(QString, status);
        Rig rig;
        if (failure == QLatin1String("refused"))
            rig.setter.behaviour = ClockSetResult::Refused;
        if (failure == QLatin1String("log"))
            QVERIFY(QDir().mkdir(rig.log.LogPath));
        if (failure == QLatin1String("connect"))
            rig.connection.connectError = "Invalid argument";
        // errorShown is emitted in both cases, so a listener learns of the failure even when no
        // box opens for it.
        SignalRecorder told(rig.sync.errorShown);
        automatic ? rig.sync.automaticSync() : rig.sync.cmdSync_Click();
        if (failure == QLatin1String("refused")) {
            rig.connection.comeUp();
            rig.connection.receive(AheadReply);
        } else if (failure == QLatin1String("log")) {
            // Nothing answers here: the wait has to run out so that there is an entry to write,
            // which then fails on the folder in the log's place.
            rig.passDeadline();
        }
        QCOMPARE(rig.text(Field::Status), status);
        QCOMPARE(told.size(), 1);
        QCOMPARE(rig.messages.shown.size(), automatic ? 0 : 1);
        if (failure == QLatin1String("refused"))
            QCOMPARE(rig.logMessages(), QStringList{"    Sync Failed: Operation not permitted"});
    }

    void connectErrorLeavesTextsAndShowsIt() {
        Rig rig;
        rig.connection.connectError = "Invalid argument";
        rig.sync.cmdSync_Click();
        // An attempt that cannot begin leaves the texts that were set just before it. There is no
        // ending either, hence the empty log below; the box is what tells the user.
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connecting..."));
        QCOMPARE(QString::fromStdString(rig.display.syncCaption()), QStringLiteral("Cancel"));
        QCOMPARE(rig.messages.shown.size(), 1);
        // The message names the server drawn, here the first of the table.
        QCOMPARE(rig.messages.shown.at(0).text,
                 "Could not connect to the time server " +
                     QString::fromStdString(ServerTable::builtIn().at(0).host) +
                     ": Invalid argument");
        QVERIFY(rig.logMessages().isEmpty());
    }

    // The name ends at the first NUL or after 32 units, whichever comes first. An empty record
    // stands for a system that gave no zone, and the name is then empty too.
    void timeZoneNameRule_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Pacific Standard Time"
                               << "Pacific Standard Time";
        // QStringLiteral takes its length from the literal and keeps what follows the NUL. A
        // QString made from a plain char pointer would stop there and leave the rule untested.
        QTest::newRow("stops at NUL")
            << QStringLiteral("GMT Standard Time\0junk") << "GMT Standard Time";
        QTest::newRow("at most 32 units") << QString(40, u'x') << QString(32, u'x');
        QTest::newRow("failed query") << QString() << QString();
    }
    void timeZoneNameRule() {
        QFETCH(QString, record);
        QFETCH(QString, name);
        Rig rig;
        rig.timeZone.record = record;
        rig.syncConnected();
        QCOMPARE(QString::fromStdString(rig.sync.TimeZoneName), name);
        QCOMPARE(rig.text(Field::TimeZone), name);
    }

    void abandonEndsWaitWithoutWriting() {
        Rig rig;
        rig.sync.cmdSync_Click();
        rig.sync.abandon();
        QVERIFY(!rig.deadlineTimer.isActive());
        // Lets the old deadline go by. The wait is gone, so no timeout may be logged or shown
        // after this.
        rig.passDeadline();
        // Once abandoned, the object takes no further command: the status is still the one from
        // before, and the count below stays at one connection.
        rig.sync.cmdSync_Click();
        QCOMPARE(rig.text(Field::Status), QStringLiteral("Connecting..."));
        QVERIFY(rig.logMessages().isEmpty());
        QCOMPARE(rig.connection.State(), Connection::Phase::Closed);
        QCOMPARE(rig.connection.connectCalls, 1);
    }

    // Every outcome is recorded with what the sync found: the offset (server less this clock,
    // the middle of the reply's second, half the 80 ms set-up after the server read it), its
    // uncertainty, the set-up time and whether the clock was set.
    void recordTellsWhatTheSyncFound_data() {
        QTest::addColumn<QString>("reply"); // empty: the server stays silent
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint64>("offsetMs"); // -1: none
        QTest::addColumn<bool>("clockSet");
        // The reply arrives at 09:00:00.280 by the local clock. The server's time at that moment
        // is put at 10:00:03.500 plus the 40 ms trip, so the offset is 3603260 ms.
        QTest::newRow("clock set")
            << AheadReply << int(SyncOutcome::Completed) << qint64(3'603'260) << true;
        // The same sum gives 260 ms, yet the clock is not set: it read the named second when the
        // server did. So clockSet may be false in a completed sync that has a real offset.
        QTest::newRow("clock agrees") << nistReply("26-03-05", "09:00:00")
                                      << int(SyncOutcome::Completed) << qint64(260) << false;
        // 08:59:59.540 less 09:00:00.280 is -740 ms, under a second, but the seconds named differ,
        // 59 against 00, and so the clock is set.
        QTest::newRow("clock behind the server by a second")
            << nistReply("26-03-05", "08:59:59") << int(SyncOutcome::Completed) << qint64(-740)
            << true;
        QTest::newRow("invalid reply") << nistReply("26-02-30", "10:00:00")
                                       << int(SyncOutcome::InvalidReply) << qint64(-1) << false;
        QTest::newRow("timed out")
            << QString() << int(SyncOutcome::TimedOut) << qint64(-1) << false;
    }
    void recordTellsWhatTheSyncFound() {
        QFETCH(QString, reply);
        QFETCH(int, outcome);
        QFETCH(qint64, offsetMs);
        QFETCH(bool, clockSet);
        Rig rig;
        QList<SyncRecord> records;
        const quellmoor::base::Subscription recording =
            rig.sync.recorded.connect([&](const SyncRecord& record) { records.append(record); });
        rig.sync.cmdSync_Click();
        rig.clock.advanceMs(80);
        rig.connection.comeUp();
        // The connection is already up, so what runs out here is the reply wait.
        if (reply.isEmpty())
            rig.passDeadline();
        else
            rig.connection.receive(reply);
        QCOMPARE(records.size(), 1);
        const SyncRecord& record = records.constFirst();
        QCOMPARE(int(record.outcome), outcome);
        QCOMPARE(record.server, ServerTable::builtIn().at(0).host);
        // -1 stands in for a missing value. No row has a real offset of -1, so the two cannot be
        // mixed up.
        QCOMPARE(record.offsetMs.value_or(-1), offsetMs);
        // Half a second for the fraction the reply leaves out, and half of the 80 ms set-up for
        // the trip. Without an offset there is no uncertainty to give, and it is 0.
        QCOMPARE(record.uncertaintyMs, offsetMs == -1 ? 0 : 540);
        // Present even for the rows that failed, since the connection had come up before the reply
        // went wrong.
        QCOMPARE(record.roundTripMs.value_or(-1), 80);
        QCOMPARE(record.clockSet, clockSet);
        // The record carries the text of the log entry without its indent of four blanks.
        QCOMPARE(base::fromUtf8(record.message), rig.logMessages().constFirst().mid(4));
        // Stamped with the clock as it stands after the sync, so where the clock was set the stamp
        // is in the corrected time.
        QCOMPARE(record.utc, base::toUtcTime(rig.clock.utcQDateTime()));
        QVERIFY(!record.logFailed);
    }

    // The record says when the log could not take the entry, which the log tells of itself,
    // for an outcome of the reply and one of the connection alike.
    void recordTellsThatTheLogFailed_data() {
        // With a reply the entry is written at the end of a success, without one at the end of the
        // wait. The two endings must both pass the log's failure on to the record.
        QTest::addColumn<bool>("replies");
        QTest::newRow("reply") << true;
        QTest::newRow("timeout") << false;
    }
    void recordTellsThatTheLogFailed() {
        QFETCH(bool, replies);
        Rig rig;
        // The fake file system refuses to open the log, here for want of permission, so the
        // failure does not depend on the user who runs the test.
        rig.logFiles.failedOpen = LogFileSystem::Opened{
            LogFileSystem::NoHandle, LogFileSystem::Kind::Regular, "Permission denied"};
        QList<SyncRecord> records;
        const quellmoor::base::Subscription recording =
            rig.sync.recorded.connect([&](const SyncRecord& record) { records.append(record); });
        rig.syncConnected();
        if (replies)
            rig.connection.receive(AheadReply);
        else
            rig.passDeadline();
        QCOMPARE(records.size(), 1);
        QVERIFY(records.constFirst().logFailed);
    }

    void finishedReportsOutcome() {
        Rig rig;
        SignalRecorder spy(rig.sync.finished);
        rig.syncConnected();
        // A connection that has come up is no ending yet; finished is emitted once, when the reply
        // has been dealt with.
        QCOMPARE(spy.size(), 0);
        rig.connection.receive(AheadReply);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<SyncOutcome>(), SyncOutcome::Completed);
        // The second argument is the text of the log entry without the indent.
        QCOMPARE(spy.at(0).at(1).toString(),
                 QStringLiteral("Sync Complete with 3603 seconds time difference"));
    }
};

// Runs the tests with a QCoreApplication and no windows, so they need no display. The include
// after it brings in what moc generated, which a class with Q_OBJECT needs when it is defined in a
// source file.
QTEST_GUILESS_MAIN(TestClockSync)
#include "tst_clocksync.moc"
