#include "platform/linux/SystemClock.h"

#include <QtTest>

// Runs with TZ=America/New_York, so that local and UTC readings differ.
class SystemClockTest : public QObject {
    Q_OBJECT

private slots:
    void localAndUtcAreTheSameMomentInTheirOwnZones();
    void monotonicClockDoesNotGoBack();
};

void SystemClockTest::localAndUtcAreTheSameMomentInTheirOwnZones() {
    SystemClock clock;
    const QDateTime local = clock.localNow();
    const QDateTime utc = clock.utcNow();
    QCOMPARE(local.timeSpec(), Qt::LocalTime);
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

QTEST_GUILESS_MAIN(SystemClockTest)
#include "tst_systemclock.moc"
