#include "fakes/Fakes.h"

#include "view/TimerTickSource.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quellmoor::ui;
using namespace quellmoor::view;
using namespace quellmoor::fakes;

namespace {
constexpr int Minute = 60000;

// tmrUpdate over the fake monotonic clock. The real timer is never left to run its course:
// a tick is made by moving the fake clock and letting the timer go off at once, and the test
// reads what the source armed it with next.
struct MinuteTimer : QTimer {
    MinuteTimer() { setInterval(Minute); }
};

struct Rig {
    FakeClock clock;
    MinuteTimer timer;
    TimerTickSource source{timer, clock};
    QSignalSpy ticks{&source, &TimerTickSource::ticked};
    QSignalSpy missed{&source, &TimerTickSource::missed};

    // The periods accounted for: the ticks delivered and the ones told as missed.
    int counted() const {
        int total = int(ticks.size());
        for (const QList<QVariant>& told : missed)
            total += told.at(0).toInt();
        return total;
    }

    // The tick goes off when the fake clock reads start + atMs.
    bool tickAt(qint64 atMs) {
        clock.advanceMs(startedAt + atMs - clock.monotonicMs());
        QSignalSpy wentOff(&timer, &QTimer::timeout);
        timer.start(0);
        return wentOff.wait(1000);
    }
    void start() {
        startedAt = clock.monotonicMs();
        source.start();
    }
    qint64 startedAt = 0;
};
} // namespace

class TestTimerTickSource : public QObject {
    Q_OBJECT
private slots:
    void armsOnePreciseShotAMinuteAhead() {
        Rig rig;
        QCOMPARE(rig.source.periodMs(), Minute);
        QVERIFY(!rig.source.isActive());
        rig.start();
        QVERIFY(rig.source.isActive());
        QVERIFY(rig.timer.isSingleShot());
        QCOMPARE(rig.timer.timerType(), Qt::PreciseTimer);
        QCOMPARE(rig.timer.interval(), Minute);
        rig.source.stop();
        QVERIFY(!rig.source.isActive());
    }

    // Each row: when the shots went off (ms after the start), the ticks delivered by then, and
    // the wait armed after each.
    void ticksKeepToTheGridOfTheStart_data() {
        QTest::addColumn<QList<qint64>>("wentOffAt");
        QTest::addColumn<QList<int>>("ticksByThen");
        QTest::addColumn<QList<int>>("armedNext");
        QTest::newRow("on time") << QList<qint64>{Minute, 2 * Minute} << QList<int>{1, 2}
                                 << QList<int>{Minute, Minute};
        QTest::newRow("late ones do not push the rest back")
            << QList<qint64>{Minute + 700, 2 * Minute + 2500, 3 * Minute + 59000}
            << QList<int>{1, 2, 3} << QList<int>{Minute - 700, Minute - 2500, 1000};
        QTest::newRow("a hair early counts as due")
            << QList<qint64>{Minute - 2, 2 * Minute} << QList<int>{1, 2}
            << QList<int>{Minute + 2, Minute};
        QTest::newRow("held up for minutes: the missed ticks are told at once")
            << QList<qint64>{3 * Minute + 500, 4 * Minute} << QList<int>{3, 4}
            << QList<int>{Minute - 500, Minute};
    }
    void ticksKeepToTheGridOfTheStart() {
        QFETCH(QList<qint64>, wentOffAt);
        QFETCH(QList<int>, ticksByThen);
        QFETCH(QList<int>, armedNext);
        Rig rig;
        rig.start();
        for (qsizetype i = 0; i < wentOffAt.size(); ++i) {
            QVERIFY(rig.tickAt(wentOffAt.at(i)));
            QCOMPARE(rig.counted(), ticksByThen.at(i));
            QCOMPARE(rig.ticks.size(), i + 1); // one tick for each shot, catch-up or not
            QVERIFY(rig.source.isActive());
            QCOMPARE(rig.timer.interval(), armedNext.at(i));
        }
    }

    // The next shot is armed before a handler runs; a handler of the missed ticks that
    // switches the source off or starts it over ends the catch-up, whose tick belonged to the
    // old start.
    void handlersSeeTheNextShotArmed_data() {
        QTest::addColumn<QString>("handlerDoes");
        QTest::addColumn<int>("ticks");
        QTest::newRow("nothing") << "nothing" << 1;
        QTest::newRow("stop") << "stop" << 0;
        QTest::newRow("start") << "start" << 0;
    }
    void handlersSeeTheNextShotArmed() {
        QFETCH(QString, handlerDoes);
        QFETCH(int, ticks);
        Rig rig;
        rig.start();
        QList<bool> armed;
        connect(&rig.source, &TimerTickSource::missed, this, [&](int missed) {
            QCOMPARE(missed, 2);
            armed.append(rig.timer.isActive());
            if (handlerDoes == "stop")
                rig.source.stop();
            else if (handlerDoes == "start")
                rig.source.start();
        });
        QVERIFY(rig.tickAt(3 * Minute));
        QCOMPARE(armed, QList<bool>{true});
        QCOMPARE(rig.ticks.size(), ticks);
    }

    // Asleep for three hours: the clock that counts runs on through it, and the first shot
    // after waking tells the periods slept through at once, then ticks once.
    void aNightAsleepCountsAsTheTimeItWas() {
        Rig rig;
        rig.start();
        rig.clock.suspendMs(3 * 60 * qint64(Minute));
        QVERIFY(rig.tickAt(0)); // the shot goes off on the monotonic clock, which stood still
        QCOMPARE(rig.missed.size(), 1);
        QCOMPARE(rig.missed.at(0).at(0).toInt(), 3 * 60 - 1);
        QCOMPARE(rig.ticks.size(), 1);
        QCOMPARE(rig.timer.interval(), Minute);
    }

    // A day of ticks, each delivered late by a busy machine, still ends on the day's last
    // minute: nothing adds up.
    void aBusyDayDoesNotDrift() {
        Rig rig;
        rig.start();
        for (int minute = 1; minute <= 24 * 60; ++minute) {
            const qint64 late = (minute * 7919) % 3000;
            if (!rig.tickAt(qint64(minute) * Minute + late))
                QFAIL("a tick did not go off");
            if (rig.timer.interval() != Minute - late)
                QFAIL(qPrintable(
                    QStringLiteral("minute %1 armed %2").arg(minute).arg(rig.timer.interval())));
        }
        QCOMPARE(rig.ticks.size(), 24 * 60);
    }

    // A start while running, as on a switch of the schedule, starts the minute over.
    void startingAgainStartsThePeriodOver() {
        Rig rig;
        rig.start();
        QVERIFY(rig.tickAt(Minute));
        rig.clock.advanceMs(30000);
        rig.start();
        QCOMPARE(rig.timer.interval(), Minute);
        QVERIFY(rig.tickAt(Minute + 400));
        QCOMPARE(rig.timer.interval(), Minute - 400);
    }

    void stoppedStaysStopped() {
        Rig rig;
        rig.start();
        rig.source.stop();
        rig.clock.advanceMs(5 * Minute);
        QTest::qWait(20);
        QVERIFY(!rig.source.isActive());
        QCOMPARE(rig.ticks.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTimerTickSource)
#include "tst_timerticksource.moc"
