/*
 * Compares the program's clock, and its own conversion to local time, with what Qt shows. The
 * tests read a SystemClock or convert fixed moments, carry the results over into QDateTime and
 * compare offset, date and time. The TZ variable is state shared by the whole process: one test
 * changes it and puts it back, and the conversion test reloads the zone before it reads.
 */
#include "base/QtTimeBridge.h"
#include "platform/linux/LocalTime.h"
#include "platform/linux/SystemClock.h"

#include <QtTest>

// Runs with TZ=America/New_York, so that local and UTC readings differ.
using namespace quellmoor::platform;
using quellmoor::base::toQDateTime;

class SystemClockTest : public QObject {
    Q_OBJECT

private slots:
    void localAndUtcAreTheSameMomentInTheirOwnZones();
    void monotonicClockDoesNotGoBack();
    void localReadingsFollowAChangeOfZone();
    void localTimeReadsAsQtReadsIt_data();
    void localTimeReadsAsQtReadsIt();
};

void SystemClockTest::localAndUtcAreTheSameMomentInTheirOwnZones() {
    SystemClock clock;
    const QDateTime local = toQDateTime(clock.localNow());
    QCOMPARE(clock.utcNow().utcOffsetSeconds(), 0);
    const QDateTime utc = toQDateTime(clock.utcNow().utc());
    QCOMPARE(local.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
    // New York is at -18000 s in winter and -14400 s in summer; the test may run in either.
    QVERIFY2(local.offsetFromUtc() == -5 * 3600 || local.offsetFromUtc() == -4 * 3600,
             qPrintable(QString::number(local.offsetFromUtc())));
    // secsTo() compares moments and not wall clock readings, so the zones cancel out; 2 s allow
    // for the time between the two readings.
    QVERIFY(qAbs(local.secsTo(utc)) <= 2);
    QVERIFY(local.time() != utc.time());
}

void SystemClockTest::monotonicClockDoesNotGoBack() {
    SystemClock clock;
    qint64 previous = clock.monotonicMs();
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = clock.monotonicMs();
        // Equal readings are fine, as many fall into the same millisecond. Only after the sleep
        // below must the clock have moved on.
        QVERIFY(now >= previous);
        previous = now;
    }
    QTest::qSleep(20);
    QVERIFY(clock.monotonicMs() > previous);
}

// The zone is looked at again at most once a second; a new one must show by then.
void SystemClockTest::localReadingsFollowAChangeOfZone() {
    SystemClock clock;
    const int newYork = clock.localNow().utcOffsetSeconds();
    QVERIFY(newYork == -5 * 3600 || newYork == -4 * 3600);
    qputenv("TZ", "Asia/Kolkata");
    QTest::qSleep(1100);
    const QDateTime local = toQDateTime(clock.localNow());
    // Put back before the checks, since a failing one returns at once and would leave the later
    // tests in the wrong zone.
    qputenv("TZ", "America/New_York");
    QCOMPARE(local.offsetFromUtc(), 5 * 3600 + 30 * 60);
    QVERIFY(qAbs(local.secsTo(QDateTime::currentDateTimeUtc())) <= 2);
}

void SystemClockTest::localTimeReadsAsQtReadsIt_data() {
    QTest::addColumn<QDateTime>("utc");
    // Two pairs straddle New York's changes of 2026: 07:00 UTC on 8 March is 02:00 at -5 h, where
    // clocks jump to 03:00, and 06:00 UTC on 1 November is 02:00 at -4 h, where they fall back to
    // 01:00. The moment in 2038 is 2^31 seconds after 1970, one more than a signed 32-bit count
    // holds.
    const QList<QDateTime> moments{
        QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40, 5), Qt::UTC),
        QDateTime(QDate(2026, 3, 8), QTime(6, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2026, 3, 8), QTime(7, 0), Qt::UTC),
        QDateTime(QDate(2026, 11, 1), QTime(5, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2026, 11, 1), QTime(6, 0), Qt::UTC),
        QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8), Qt::UTC),
        QDateTime(QDate(2100, 6, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(9999, 7, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(1, 1, 1), QTime(12, 0), Qt::UTC),
    };
    for (const QDateTime& utc : moments)
        QTest::addRow("%s", qPrintable(utc.toString(Qt::ISODateWithMs))) << utc;
}

// The program's local readings went through Qt once; in the zone the process starts in (Qt
// keeps the zone it first saw) they must show what Qt showed.
void SystemClockTest::localTimeReadsAsQtReadsIt() {
    QFETCH(QDateTime, utc);
    // An earlier test changed TZ and put it back; the conversion must go by the present value and
    // not by a zone loaded in between.
    reloadLocalZone();
    const quellmoor::base::DateTime ours = localTimeAt(quellmoor::base::toUtcTime(utc));
    const QDateTime qts = utc.toLocalTime();
    QCOMPARE(ours.utcOffsetSeconds(), qts.offsetFromUtc());
    QCOMPARE(toQDateTime(ours).date(), qts.date());
    QCOMPARE(toQDateTime(ours).time(), qts.time());
    // The conversion may change the reading, but not the moment it stands for.
    QCOMPARE(ours.msSinceEpoch(), utc.toMSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(SystemClockTest)
#include "tst_systemclock.moc"
