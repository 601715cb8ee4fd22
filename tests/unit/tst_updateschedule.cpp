#include "fakes/FakeSync.h"

#include "schedule/UpdateSchedule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::schedule;
using namespace quellmoor::ui;
using namespace quellmoor::fakes;

namespace {
enum class State { Off, Hourly, TwoHourly };
enum class Choice { mnu1Hour, mnu2Hour, mnuHour, mnuHour2 };
} // namespace
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Choice)

namespace {
const char* nameOf(State state) {
    switch (state) {
    case State::Off:
        return "off";
    case State::Hourly:
        return "hourly";
    case State::TwoHourly:
        return "two-hourly";
    }
    return "?";
}

const char* nameOf(Choice choice) {
    switch (choice) {
    case Choice::mnu1Hour:
        return "Tools 1 Hour";
    case Choice::mnu2Hour:
        return "Tools 2 Hours";
    case Choice::mnuHour:
        return "tray 1 Hour";
    case Choice::mnuHour2:
        return "tray 2 Hours";
    }
    return "?";
}

bool isHourly(Choice choice) {
    return choice == Choice::mnu1Hour || choice == Choice::mnuHour;
}

// The schedule over four marks and a hand-driven tick source, calling a faked sync whose
// log lives in a private folder.
struct Rig : FakeSync {
    Rig() : FakeSync(QDateTime(QDate(2026, 3, 5), QTime(10, 0))) {
        log.LogPath = dir.filePath(QStringLiteral("log.dat"));
        QObject::connect(&sync, &ClockSync::finished, [this](SyncOutcome outcome) {
            schedule.automaticSyncEnded(outcome == SyncOutcome::ConnectionFailed);
        });
    }

    void choose(Choice choice) {
        switch (choice) {
        case Choice::mnu1Hour:
            return schedule.mnu1Hour_Click();
        case Choice::mnu2Hour:
            return schedule.mnu2Hour_Click();
        case Choice::mnuHour:
            return schedule.mnuHour_Click();
        case Choice::mnuHour2:
            return schedule.mnuHour2_Click();
        }
    }
    void enter(State state) {
        if (state == State::Hourly)
            schedule.mnu1Hour_Click();
        else if (state == State::TwoHourly)
            schedule.mnu2Hour_Click();
    }

    // Delivers n ticks, a minute apart, and returns the tick numbers, counted from 1, at which
    // a sync ran. A sync's deadline falls within the minute after it.
    QList<int> tick(int n) {
        QList<int> syncedAt;
        for (int i = 1; i <= n; ++i) {
            clock.advanceMs(60'000);
            if (deadlineTimer.isActive())
                passDeadline();
            const int before = automaticSyncs;
            schedule.tmrUpdate_Timer();
            if (automaticSyncs != before)
                syncedAt.append(i);
        }
        return syncedAt;
    }

    // What the four marks show, checked to agree between the two menus.
    State shown() const {
        const bool hourly = mnu1Hour.isChecked();
        const bool twoHourly = mnu2Hour.isChecked();
        if (hourly != mnuHour.isChecked() || twoHourly != mnuHour2.isChecked() ||
            (hourly && twoHourly))
            return State(-1);
        return hourly ? State::Hourly : twoHourly ? State::TwoHourly : State::Off;
    }

    QStringList logMessages() const { return logMessageLines(log.LogPath); }

    QTemporaryDir dir;
    MemoryCheckMark mnu1Hour, mnu2Hour, mnuHour, mnuHour2;
    FakeTickSource tmrUpdate;
    int automaticSyncs = 0;
    UpdateSchedule schedule{{mnu1Hour, mnu2Hour, mnuHour, mnuHour2}, tmrUpdate, [this] {
                                ++automaticSyncs;
                                sync.automaticSync();
                            }};
};

const QString Aborted = QStringLiteral("    Connection Aborted by User");
const QString TimedOut = QStringLiteral("    Connection Timed Out");
} // namespace

class TestUpdateSchedule : public QObject {
    Q_OBJECT
private slots:
    void offAtStart() {
        Rig rig;
        QCOMPARE(rig.shown(), State::Off);
        QVERIFY(!rig.tmrUpdate.isActive());
        QCOMPARE(rig.schedule.UpdateTicks, 0);
        QCOMPARE(rig.schedule.UpdateInterval, qint16(0));
    }

    // Every state against every item of both menus.
    void choiceMovesAsTheTableSays_data() {
        QTest::addColumn<State>("from");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<State>("to");
        const struct {
            State from, onHour, onTwoHours;
        } table[] = {
            {State::Off, State::Hourly, State::TwoHourly},
            {State::Hourly, State::Off, State::TwoHourly},
            {State::TwoHourly, State::Hourly, State::Off},
        };
        for (const auto& row : table) {
            for (Choice choice :
                 {Choice::mnu1Hour, Choice::mnu2Hour, Choice::mnuHour, Choice::mnuHour2}) {
                QTest::addRow("%s, %s", nameOf(row.from), nameOf(choice))
                    << row.from << choice << (isHourly(choice) ? row.onHour : row.onTwoHours);
            }
        }
    }
    void choiceMovesAsTheTableSays() {
        QFETCH(State, from);
        QFETCH(Choice, choice);
        QFETCH(State, to);
        Rig rig;
        rig.enter(from);
        const int ticksBefore = from == State::Off ? 0 : 37;
        rig.tick(ticksBefore);
        const qint16 intervalBefore = rig.schedule.UpdateInterval;
        const int startsBefore = rig.tmrUpdate.starts;

        rig.choose(choice);

        QCOMPARE(rig.shown(), to);
        QCOMPARE(rig.tmrUpdate.isActive(), to != State::Off);
        if (to == State::Off) {
            // Switching off keeps the count and the interval.
            QCOMPARE(rig.schedule.UpdateTicks, ticksBefore);
            QCOMPARE(rig.schedule.UpdateInterval, intervalBefore);
        } else {
            QCOMPARE(rig.schedule.UpdateTicks, 0);
            QCOMPARE(rig.schedule.UpdateInterval, to == State::Hourly
                                                      ? UpdateSchedule::HourlyTicks
                                                      : UpdateSchedule::TwoHourlyTicks);
            // Started afresh, also when it was running: a switch starts the minute over.
            QCOMPARE(rig.tmrUpdate.starts, startsBefore + 1);
        }
        QCOMPARE(rig.automaticSyncs, 0);
    }

    void syncsRunEveryInterval_data() {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QList<int>>("syncedAt");
        QTest::newRow("1 Hour") << Choice::mnu1Hour << QList<int>{60, 120, 180, 240};
        QTest::newRow("2 Hours") << Choice::mnuHour2 << QList<int>{120, 240};
    }
    void syncsRunEveryInterval() {
        QFETCH(Choice, choice);
        QFETCH(QList<int>, syncedAt);
        Rig rig;
        rig.choose(choice);
        QCOMPARE(rig.tick(250), syncedAt);
        // Each one the plain Sync command: here the silent network times it out.
        QCOMPARE(rig.logMessages(), QStringList(syncedAt.size(), TimedOut));
    }

    // Each switch, or a switch off and on again, starts the count from zero.
    void switchRestartsTheCount_data() {
        QTest::addColumn<QList<Choice>>("before");
        QTest::addColumn<int>("ticksBefore");
        QTest::addColumn<QList<Choice>>("switchTo");
        QTest::addColumn<int>("firstSyncAfter");
        QTest::newRow("2 Hours at tick 59 of hourly")
            << QList{Choice::mnu1Hour} << 59 << QList{Choice::mnu2Hour} << 120;
        QTest::newRow("1 Hour at tick 100 of two-hourly")
            << QList{Choice::mnu2Hour} << 100 << QList{Choice::mnuHour} << 60;
        QTest::newRow("off and on again at tick 30")
            << QList{Choice::mnu1Hour} << 30 << QList{Choice::mnuHour, Choice::mnu1Hour} << 60;
    }
    void switchRestartsTheCount() {
        QFETCH(QList<Choice>, before);
        QFETCH(int, ticksBefore);
        QFETCH(QList<Choice>, switchTo);
        QFETCH(int, firstSyncAfter);
        Rig rig;
        for (Choice choice : before)
            rig.choose(choice);
        QVERIFY(rig.tick(ticksBefore).isEmpty());
        for (Choice choice : switchTo)
            rig.choose(choice);
        QCOMPARE(rig.tick(firstSyncAfter).value(0), firstSyncAfter);
    }

    void manualSyncLeavesTheCountAlone() {
        Rig rig;
        rig.schedule.mnu1Hour_Click();
        rig.tick(30);
        rig.syncConnected();
        rig.connection.receive(
            QStringLiteral("\n61117 26-03-05 09:00:02 00 0 0 1.0 UTC(NIST) *\n"));
        QCOMPARE(QString::fromStdString(rig.display.text(DisplayFields::Field::Status)),
                 QStringLiteral("Sync Complete"));
        QCOMPARE(rig.schedule.UpdateTicks, 30);
        QCOMPARE(rig.tick(30), QList<int>{30});
    }

    // The tick falls due inside the wait of a sync started by hand: the schedule's call finds
    // the connection pending and cancels it, and the interrupted wait then times out.
    void automaticSyncDuringAManualWaitAborts() {
        Rig rig;
        rig.schedule.mnu1Hour_Click();
        rig.tick(59);
        rig.sync.cmdSync_Click();
        rig.schedule.tmrUpdate_Timer();
        const int ticksAfterNestedSync = rig.schedule.UpdateTicks;
        rig.passDeadline();
        QCOMPARE(rig.automaticSyncs, 1);
        QCOMPARE(ticksAfterNestedSync, 0);
        QCOMPARE(rig.logMessages(), (QStringList{Aborted, TimedOut}));
        QCOMPARE(rig.connection.connectCalls, 1);
        QCOMPARE(rig.tick(60), QList<int>{60});
    }

    void switchingOffDuringAnAutomaticSync_data() {
        QTest::addColumn<Choice>("off");
        QTest::newRow("Tools") << Choice::mnu1Hour;
        QTest::newRow("tray") << Choice::mnuHour;
    }
    void switchingOffDuringAnAutomaticSync() {
        QFETCH(Choice, off);
        Rig rig;
        rig.schedule.mnu1Hour_Click();
        rig.tick(59);
        QCOMPARE(rig.tick(1), QList<int>{1});
        // The automatic sync has started and waits for its connection; the count starts
        // afresh from its start.
        QCOMPARE(rig.sync.state(), ClockSync::State::Connecting);
        QCOMPARE(rig.schedule.UpdateTicks, 0);
        rig.choose(off);
        QVERIFY(!rig.tmrUpdate.isActive() && rig.shown() == State::Off);
        rig.passDeadline();
        QCOMPARE(rig.schedule.UpdateTicks, 0);
        QCOMPARE(rig.schedule.UpdateInterval, UpdateSchedule::HourlyTicks);
        QVERIFY(!rig.tmrUpdate.isActive());
        QCOMPARE(rig.shown(), State::Off);
    }

    // After a night asleep (or a freeze), the ticks missed count as the minutes they were, but
    // the catch-up runs one sync at most, and the count goes on from it.
    void catchUpRunsOneSyncAtMost_data() {
        QTest::addColumn<int>("ticksBefore");
        QTest::addColumn<int>("missed");
        QTest::addColumn<bool>("syncs");
        QTest::addColumn<int>("countAfter");
        QTest::newRow("asleep for hours") << 30 << 600 << true << 0;
        QTest::newRow("asleep past the interval by a minute") << 30 << 30 << true << 0;
        QTest::newRow("asleep short of the interval") << 30 << 10 << false << 41;
        QTest::newRow("asleep up to the tick before") << 30 << 28 << false << 59;
    }
    void catchUpRunsOneSyncAtMost() {
        QFETCH(int, ticksBefore);
        QFETCH(int, missed);
        QFETCH(bool, syncs);
        QFETCH(int, countAfter);
        Rig rig;
        rig.schedule.mnu1Hour_Click();
        rig.tick(ticksBefore);
        rig.schedule.ticksMissed(missed);
        QCOMPARE(rig.tick(1), syncs ? QList<int>{1} : QList<int>{});
        QCOMPARE(rig.schedule.UpdateTicks, countAfter);
        QCOMPARE(rig.tick(60).size(), 1);
    }

    // The sync of a catch-up that finds no network (just woken, say) is tried again at the
    // next ticks, three times at most; one that was not a catch-up waits for its interval.
    void catchUpSyncRetriesWhileTheNetworkIsAway_data() {
        QTest::addColumn<bool>("catchUp");
        QTest::addColumn<QList<int>>("syncedAt");
        QTest::newRow("after a catch-up") << true << QList<int>{1, 2, 3, 4, 64};
        QTest::newRow("on time") << false << QList<int>{1, 61};
    }
    void catchUpSyncRetriesWhileTheNetworkIsAway() {
        QFETCH(bool, catchUp);
        QFETCH(QList<int>, syncedAt);
        Rig rig;
        rig.schedule.mnu1Hour_Click();
        rig.tick(59);
        if (catchUp) {
            rig.schedule.UpdateTicks = 0;
            rig.schedule.ticksMissed(200);
        }
        QList<int> synced;
        for (int tick = 1; tick <= 70; ++tick) {
            if (!rig.tick(1).isEmpty()) {
                synced.append(tick);
                rig.connection.fail(QStringLiteral("Network is unreachable"));
            }
        }
        QCOMPARE(synced, syncedAt);
        QCOMPARE(rig.logMessages().size(), syncedAt.size());
        QCOMPARE(rig.logMessages().constFirst(),
                 QStringLiteral("    Connection Failed: Network is unreachable"));
    }

    // A catch-up's sync that connects is not tried again, whatever it then finds.
    void catchUpSyncThatConnectsIsNotRetried() {
        Rig rig;
        rig.schedule.mnu1Hour_Click();
        rig.schedule.ticksMissed(100);
        QCOMPARE(rig.tick(1), QList<int>{1});
        QCOMPARE(rig.tick(10), QList<int>{}); // it timed out in the minute after
        QCOMPARE(rig.logMessages(), QStringList{TimedOut});
    }

    // A sync the schedule started opens no box, whatever it meets: nobody need be there to
    // answer it, and no box stacks up behind another, so the count runs on from it.
    void automaticSyncsOpenNoBox() {
        Rig rig;
        rig.connection.connectError = QStringLiteral("Network unreachable");
        rig.schedule.mnu1Hour_Click();
        QCOMPARE(rig.tick(180), (QList<int>{60, 120, 180}));
        QVERIFY(rig.messages.shown.isEmpty());
        QCOMPARE(rig.connection.connectCalls, 3);
        QCOMPARE(rig.schedule.UpdateTicks, 0);
        QCOMPARE(rig.shown(), State::Hourly);
    }
};

QTEST_GUILESS_MAIN(TestUpdateSchedule)
#include "tst_updateschedule.moc"
