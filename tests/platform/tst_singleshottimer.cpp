/*
 * Puts the same timer checks to the timers that each event loop makes. initTestCase_data() adds
 * the rows of loops, and QtTest runs every test once for each row, between an init() that builds a
 * new loop and a cleanup() that drops it. A test takes its timer from that loop, records the
 * timeouts and lets the loop run, since without that nothing can fire.
 */
#include "LoopUnderTest.h"

#include "platform/linux/QtSingleShotTimer.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace quellmoor::platform;
using namespace quellmoor::platform::testing;

// The timers of each event loop.
class SingleShotTimerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void firesOnceAndIsThenInactive();
    void stoppedTimerDoesNotFire();
    void startingAgainStartsOver();
    void neverEndsEarly();

private:
    // Lives for one run of one test. The timers made from it are locals of the test, so they are
    // gone before cleanup() resets it.
    std::unique_ptr<LoopUnderTest> loop_;
};

void SingleShotTimerTest::initTestCase_data() {
    addLoopRows();
}

void SingleShotTimerTest::init() {
    loop_ = std::make_unique<LoopUnderTest>();
}

void SingleShotTimerTest::cleanup() {
    loop_.reset();
}

void SingleShotTimerTest::firesOnceAndIsThenInactive() {
    const auto timer = loop_->loop().makeTimer();
    Recorded fired(timer->timeout);
    QVERIFY(!timer->isActive());
    timer->start(std::chrono::milliseconds(10));
    QVERIFY(timer->isActive());
    QVERIFY(waitForMore(*loop_, fired));
    QVERIFY(!timer->isActive());
    loop_->runFor(100);
    QCOMPARE(fired.count(), 1);
}

void SingleShotTimerTest::stoppedTimerDoesNotFire() {
    const auto timer = loop_->loop().makeTimer();
    Recorded fired(timer->timeout);
    timer->start(std::chrono::milliseconds(20));
    timer->stop();
    QVERIFY(!timer->isActive());
    loop_->runFor(100);
    QCOMPARE(fired.count(), 0);
}

void SingleShotTimerTest::startingAgainStartsOver() {
    const auto timer = loop_->loop().makeTimer();
    Recorded fired(timer->timeout);
    timer->start(std::chrono::milliseconds(20));
    timer->start(std::chrono::milliseconds(60000));
    // 200 ms are well past the first start's 20 ms and far short of the second's 60 s, so any shot
    // seen here would be the replaced one.
    loop_->runFor(200);
    QCOMPARE(fired.count(), 0);
    QVERIFY(timer->isActive());
}

// The user watches this wait: Qt's default, coarse timer may end it up to 5 % early.
void SingleShotTimerTest::neverEndsEarly() {
    const auto timer = loop_->loop().makeTimer();
    if (loop_->kind() == LoopKind::Qt) {
        // The cast gives null for another class, so the next check also proves which timer the Qt
        // loop hands out.
        const auto* qtTimer = dynamic_cast<const QtSingleShotTimer*>(timer.get());
        QVERIFY(qtTimer);
        QCOMPARE(qtTimer->timerType(), Qt::PreciseTimer);
    }
    Recorded fired(timer->timeout);
    QElapsedTimer elapsed;
    // Started before the timer, so that a delay between the two lines can only lengthen the
    // reading and not make a punctual timer look early.
    elapsed.start();
    timer->start(std::chrono::milliseconds(400));
    QVERIFY(waitForMore(*loop_, fired, 30000));
    QVERIFY2(elapsed.elapsed() >= 400, qPrintable(QString::number(elapsed.elapsed())));
}

QTEST_GUILESS_MAIN(SingleShotTimerTest)
#include "tst_singleshottimer.moc"
