#include "base/QtTimeBridge.h"

#include <QtTest>

using namespace quellmoor::base;

// Code that still works with QDateTime must compute exactly what it computed when the clock
// handed it QDateTimes: the moment to the millisecond and the offset it was read at.
class QtTimeBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void readingsKeepMomentAndOffset_data();
    void readingsKeepMomentAndOffset();
    void momentsAreUtc();
    void qtArithmeticStaysAtTheOffset();
};

void QtTimeBridgeTest::readingsKeepMomentAndOffset_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("the epoch") << qint64(0) << 0 << QDate(1970, 1, 1) << QTime(0, 0);
    QTest::newRow("before the epoch, west")
        << qint64(-1) << -5 * 3600 << QDate(1969, 12, 31) << QTime(18, 59, 59, 999);
    QTest::newRow("half an hour east")
        << qint64(1772668800250) << 5 * 3600 + 30 * 60 << QDate(2026, 3, 5) << QTime(5, 30, 0, 250);
    QTest::newRow("the last millisecond of 9999")
        << qint64(253402300799999) << 0 << QDate(9999, 12, 31) << QTime(23, 59, 59, 999);
    QTest::newRow("year 1") << qint64(-62135596800000) << 0 << QDate(1, 1, 1) << QTime(0, 0);
}

void QtTimeBridgeTest::readingsKeepMomentAndOffset() {
    QFETCH(qint64, ms);
    QFETCH(int, offset);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    const DateTime ours = DateTime::fromMsSinceEpoch(ms, std::chrono::seconds(offset));
    const QDateTime qt = toQDateTime(ours);
    // Qt itself takes a fixed offset of zero for UTC.
    QCOMPARE(qt.timeSpec(), offset == 0 ? Qt::UTC : Qt::OffsetFromUTC);
    QCOMPARE(qt.offsetFromUtc(), offset);
    QCOMPARE(qt.toMSecsSinceEpoch(), ms);
    QCOMPARE(qt.date(), date);
    QCOMPARE(qt.time(), time);
    QCOMPARE(QDate(ours.year(), ours.month(), ours.day()), date);
    QCOMPARE(QTime(ours.hour(), ours.minute(), ours.second(), ours.millisecond()), time);
    QVERIFY(toDateTime(qt) == ours);
}

void QtTimeBridgeTest::momentsAreUtc() {
    const QDateTime local(QDate(2026, 7, 1), QTime(14, 0, 0, 5), Qt::OffsetFromUTC, 7200);
    const UtcTime moment = toUtcTime(local);
    QCOMPARE(moment.time_since_epoch().count(), local.toMSecsSinceEpoch());
    const QDateTime utc = toQDateTime(moment);
    QCOMPARE(utc.timeSpec(), Qt::UTC);
    QCOMPARE(utc.time(), QTime(12, 0, 0, 5));
    QCOMPARE(toDateTime(utc).utcOffsetSeconds(), 0);
}

// The sync's own arithmetic (whole seconds, a step back in time) crosses midnight at the
// reading's offset, not at the machine's.
void QtTimeBridgeTest::qtArithmeticStaysAtTheOffset() {
    const DateTime justAfterMidnight = *DateTime::fromCivil(
        std::chrono::year{2026} / 3 / 5, std::chrono::milliseconds(400), std::chrono::hours(-8));
    const QDateTime back = toQDateTime(justAfterMidnight).addMSecs(-1000);
    QCOMPARE(back.date(), QDate(2026, 3, 4));
    QCOMPARE(back.time(), QTime(23, 59, 59, 400));
    QCOMPARE(back.offsetFromUtc(), -8 * 3600);
}

QTEST_GUILESS_MAIN(QtTimeBridgeTest)
#include "tst_qttimebridge.moc"
