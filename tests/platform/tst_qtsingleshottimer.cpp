/*
 * Checks a one-shot timer on a running Qt event loop: it fires once, a stop or a new start cancels
 * the pending shot, and it does not end before its time. Each test builds its own timer and counts
 * timeouts with a spy, so no state passes between tests. Tests that expect silence turn the loop
 * through waitPast(), since a timer can fire only while events are handled.
 */
#include "platform/linux/QtSingleShotTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace quellmoor::platform;

class QtSingleShotTimerTest : public QObject {
    Q_OBJECT

private slots:
    void firesOnceAndIsThenInactive();
    void stoppedTimerDoesNotFire();
    void startingAgainStartsOver();
    void neverEndsEarly();
};

// A timer of our own, started after the one under test, that ends the observation window.
static void waitPast(int ms) {
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    QSignalSpy done(&later, &QTimer::timeout);
    later.start(ms);
    // The extra 30 s are slack for a loaded machine; wait() returns at the first timeout. A
    // failure here leaves only waitPast(), and the calling test goes on, though marked as failed.
    QVERIFY(done.wait(ms + 30000));
}

void QtSingleShotTimerTest::firesOnceAndIsThenInactive() {
    QtSingleShotTimer timer;
    QSignalSpy fired(&timer, &SingleShotTimer::timeout);
    QVERIFY(!timer.isActive());
    timer.start(10);
    QVERIFY(timer.isActive());
    QVERIFY(fired.wait());
    QVERIFY(!timer.isActive());
    waitPast(100);
    QCOMPARE(fired.count(), 1);
}

void QtSingleShotTimerTest::stoppedTimerDoesNotFire() {
    QtSingleShotTimer timer;
    QSignalSpy fired(&timer, &SingleShotTimer::timeout);
    timer.start(20);
    timer.stop();
    QVERIFY(!timer.isActive());
    waitPast(100);
    QCOMPARE(fired.count(), 0);
}

void QtSingleShotTimerTest::startingAgainStartsOver() {
    QtSingleShotTimer timer;
    QSignalSpy fired(&timer, &SingleShotTimer::timeout);
    timer.start(20);
    // A surviving first shot would fall at 20 ms, inside the 200 ms window; the new one, at 60 s,
    // lies far outside it.
    timer.start(60000);
    waitPast(200);
    QCOMPARE(fired.count(), 0);
    QVERIFY(timer.isActive());
}

// The user watches this wait: Qt's default, coarse timer may end it up to 5 % early.
void QtSingleShotTimerTest::neverEndsEarly() {
    QtSingleShotTimer timer;
    // Found as a child object, so this relies on the inner timer having the outer one as its
    // parent.
    const QTimer* inner = timer.findChild<QTimer*>();
    QVERIFY(inner);
    QCOMPARE(inner->timerType(), Qt::PreciseTimer);
    QSignalSpy fired(&timer, &SingleShotTimer::timeout);
    QElapsedTimer elapsed;
    elapsed.start();
    timer.start(400);
    QVERIFY(fired.wait(30000));
    QVERIFY2(elapsed.elapsed() >= 400, qPrintable(QString::number(elapsed.elapsed())));
}

QTEST_GUILESS_MAIN(QtSingleShotTimerTest)
#include "tst_qtsingleshottimer.moc"
