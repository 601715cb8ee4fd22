#include "fakes/Fakes.h"

#include "view/TimerTickSource.h"
#include "window/WindowTimer.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quellmoor::view;
using namespace quellmoor::window;
using namespace quellmoor::fakes;

namespace {
constexpr int Minute = 60000;

// tmrUpdate as the window makes it, over the fake clocks. The real timer is never left to run
// its course: a shot is made to go off at once, and the test reads what was armed next.
struct MinuteTimer : QTimer {
    MinuteTimer() { setInterval(Minute); }
};

struct Rig {
    FakeClock clock;
    MinuteTimer timer;
    WindowTimer shot{timer};
    TimerTickSource source{shot, std::chrono::milliseconds(timer.interval()), clock};
    int ticks = 0;
    quellmoor::base::Subscription counting = source.ticked.connect([this] { ++ticks; });

    bool goOffNow() {
        QSignalSpy wentOff(&timer, &QTimer::timeout);
        timer.start(0);
        return wentOff.wait(1000);
    }
};
} // namespace

class TestWindowTimer : public QObject {
    Q_OBJECT
private slots:
    void armsOnePreciseShotAMinuteAhead() {
        Rig rig;
        QCOMPARE(rig.source.periodMs(), Minute);
        QVERIFY(!rig.source.isActive());
        rig.source.start();
        QVERIFY(rig.source.isActive());
        QVERIFY(rig.timer.isSingleShot());
        QCOMPARE(rig.timer.timerType(), Qt::PreciseTimer);
        QCOMPARE(rig.timer.interval(), Minute);
        rig.source.stop();
        QVERIFY(!rig.source.isActive());
        QVERIFY(!rig.timer.isActive());
    }

    // The timer going off on Qt's loop is the source's shot: it ticks and arms the next one.
    void aShotOnTheEventLoopTicks() {
        Rig rig;
        rig.source.start();
        rig.clock.advanceMs(Minute + 700);
        QVERIFY(rig.goOffNow());
        QCOMPARE(rig.ticks, 1);
        QVERIFY(rig.timer.isActive());
        QCOMPARE(rig.timer.interval(), Minute - 700);
    }

    // The longest wait a QTimer holds, and nothing below zero.
    void waitsBeyondTheTimerAreCut_data() {
        QTest::addColumn<qint64>("waitMs");
        QTest::addColumn<int>("interval");
        QTest::newRow("negative") << qint64(-5) << 0;
        QTest::newRow("beyond int") << qint64(INT_MAX) + 10 << INT_MAX;
    }
    void waitsBeyondTheTimerAreCut() {
        QFETCH(qint64, waitMs);
        QFETCH(int, interval);
        QTimer timer;
        WindowTimer shot{timer};
        shot.start(std::chrono::milliseconds(waitMs));
        QVERIFY(shot.isActive());
        QCOMPARE(timer.interval(), interval);
        shot.stop();
        QVERIFY(!shot.isActive());
    }

    void stoppedStaysStopped() {
        Rig rig;
        rig.source.start();
        rig.source.stop();
        rig.clock.advanceMs(5 * Minute);
        QTest::qWait(20);
        QVERIFY(!rig.source.isActive());
        QCOMPARE(rig.ticks, 0);
    }
};

QTEST_GUILESS_MAIN(TestWindowTimer)
#include "tst_windowtimer.moc"
