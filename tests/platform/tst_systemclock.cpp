#include "platform/linux/SystemClock.h"

#include <QtTest>

// Runs with TZ=America/New_York, so that local and UTC readings differ.
using namespace quellmoor::platform;

class SystemClockTest : public QObject {
    Q_OBJECT

private slots:
    void localAndUtcAreTheSameMomentInTheirOwnZones();
    void monotonicClockDoesNotGoBack();
    void localReadingsFollowAChangeOfZone();
};

void SystemClockTest::localAndUtcAreTheSameMomentInTheirOwnZones() {
    SystemClock clock;
    const QDateTime local = clock.localNow();
    const QDateTime utc = clock.utcNow();
    QCOMPARE(local.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
    QCOMPARE(utc.timeSpec(), Qt::UTC);
    QVERIFY2(local.offsetFromUtc() == -5 * 3600 || local.offsetFromUtc() == -4 * 3600,
             qPrintable(QString::number(local.offsetFromUtc())));
    QVERIFY(qAbs(local.secsTo(utc)) <= 2);
    QVERIFY(local.time() != utc.time());
}

void SystemClockTest::monotonicClockDoesNotGoBack() {
    SystemClock clock;
    qint64 previous = clock.monotonicMs();
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = clock.monotonicMs();
        QVERIFY(now >= previous);
        previous = now;
    }
    QTest::qSleep(20);
    QVERIFY(clock.monotonicMs() > previous);
}

// The zone is looked at again at most once a second; a new one must show by then.
void SystemClockTest::localReadingsFollowAChangeOfZone() {
    SystemClock clock;
    const int newYork = clock.localNow().offsetFromUtc();
    QVERIFY(newYork == -5 * 3600 || newYork == -4 * 3600);
    qputenv("TZ", "Asia/Kolkata");
    QTest::qSleep(1100);
    const QDateTime local = clock.localNow();
    qputenv("TZ", "America/New_York");
    QCOMPARE(local.offsetFromUtc(), 5 * 3600 + 30 * 60);
    QVERIFY(qAbs(local.secsTo(QDateTime::currentDateTimeUtc())) <= 2);
}

QTEST_GUILESS_MAIN(SystemClockTest)
#include "tst_systemclock.moc"
