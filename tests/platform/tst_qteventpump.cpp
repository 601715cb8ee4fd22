#include "platform/linux/QtEventPump.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// A pass that hangs ends here at the latest: the watchdog posts an event of its own, and the
// test sees that it had to.
constexpr int WatchdogMs = 30000;
// Far beyond the watchdog: a pass that returns did not wait for this.
constexpr int LongWaitMs = 120000;

class Watchdog {
public:
    explicit Watchdog(QObject* receiver, int delayMs = WatchdogMs)
        : thread_([this, receiver, delayMs] {
              std::unique_lock lock(mutex_);
              if (!stopped_.wait_for(lock, std::chrono::milliseconds(delayMs),
                                     [this] { return stop_; })) {
                  fired = true;
                  // Wakes a pass that would otherwise sleep on.
                  QMetaObject::invokeMethod(
                      receiver, [] {}, Qt::QueuedConnection);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    std::atomic<bool> fired = false;

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};
} // namespace

class QtEventPumpTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void idlePassSleepsUntilItsDeadline_data();
    void idlePassSleepsUntilItsDeadline();
    void waitingEventIsHandledWithoutWaiting();
    void eventArrivingDuringTheWaitEndsIt();
    void nestedPassesRunInsideHandlers();
    void zeroWaitOnlyHandlesWhatIsWaiting();
};

// Whatever the framework left waiting is handled first, so that each test starts idle.
void QtEventPumpTest::init() {
    QCoreApplication::processEvents();
}

void QtEventPumpTest::idlePassSleepsUntilItsDeadline_data() {
    QTest::addColumn<int>("maxWaitMs");
    QTest::newRow("short") << 30;
    QTest::newRow("longer") << 300;
}

// The connection wait loops on passes until its deadline: a pass with nothing to do must
// neither come back at once (the loop would spin) nor sleep past the deadline.
void QtEventPumpTest::idlePassSleepsUntilItsDeadline() {
    QFETCH(int, maxWaitMs);
    QtEventPump pump;
    Watchdog watchdog(this);
    QElapsedTimer elapsed;
    elapsed.start();
    pump.processEvents(maxWaitMs);
    QVERIFY(!watchdog.fired);
    QVERIFY2(elapsed.elapsed() >= maxWaitMs - 1, qPrintable(QString::number(elapsed.elapsed())));
}

void QtEventPumpTest::waitingEventIsHandledWithoutWaiting() {
    QtEventPump pump;
    bool handled = false;
    QMetaObject::invokeMethod(
        this, [&] { handled = true; }, Qt::QueuedConnection);
    Watchdog watchdog(this);
    pump.processEvents(LongWaitMs);
    QVERIFY(handled);
    QVERIFY(!watchdog.fired);
}

void QtEventPumpTest::eventArrivingDuringTheWaitEndsIt() {
    QtEventPump pump;
    bool handled = false;
    Watchdog watchdog(this);
    std::thread sender([this, &handled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QMetaObject::invokeMethod(this, [&handled] { handled = true; });
    });
    while (!handled && !watchdog.fired)
        pump.processEvents(LongWaitMs);
    sender.join();
    QVERIFY(handled);
    QVERIFY(!watchdog.fired);
}

// The sync's wait runs handlers that may start a wait of their own (a second Sync click).
void QtEventPumpTest::nestedPassesRunInsideHandlers() {
    QtEventPump pump;
    QStringList order;
    Watchdog watchdog(this);
    QMetaObject::invokeMethod(
        this,
        [&] {
            order << QStringLiteral("outer begins");
            QMetaObject::invokeMethod(
                this, [&] { order << QStringLiteral("inner"); }, Qt::QueuedConnection);
            pump.processEvents(LongWaitMs);
            order << QStringLiteral("outer ends");
        },
        Qt::QueuedConnection);
    pump.processEvents(LongWaitMs);
    QCOMPARE(order, QStringList({QStringLiteral("outer begins"), QStringLiteral("inner"),
                                 QStringLiteral("outer ends")}));
    QVERIFY(!watchdog.fired);
}

void QtEventPumpTest::zeroWaitOnlyHandlesWhatIsWaiting() {
    QtEventPump pump;
    bool handled = false;
    QMetaObject::invokeMethod(
        this, [&] { handled = true; }, Qt::QueuedConnection);
    pump.processEvents(0);
    QVERIFY(handled);

    Watchdog watchdog(this);
    pump.processEvents(0);
    QVERIFY(!watchdog.fired);
}

QTEST_GUILESS_MAIN(QtEventPumpTest)
#include "tst_qteventpump.moc"
