// The offset between a server's clock and this one, narrowed reply by reply, and the moment
// to start each next query so that the server's second turns in the middle of its window.

#include "sync/OffsetEstimate.h"

#include <QTest>

#include <cstdlib>

using namespace quellmoor::sync;

namespace {
// A loopback-like network: the server reads its clock this long after the query starts, within
// a window this wide (connection up to first bytes).
constexpr qint64 StartToReadMs = 3;
constexpr qint64 WindowMs = 2;

// The second a server whose clock runs offsetMs from ours names when it reads at local t.
qint64 namedSecond(qint64 localMs, qint64 offsetMs) {
    const qint64 server = localMs + offsetMs;
    const qint64 second = server >= 0 ? server / 1000 : -((-server + 999) / 1000);
    return second * 1000;
}

// Queries a simulated server 4 s apart at the moments the estimate asks for, and returns the
// estimate after `queries` replies.
OffsetEstimate converge(qint64 offsetMs, int queries, qint64 startMs = 1'797'000'000'123) {
    OffsetEstimate estimate;
    qint64 start = startMs;
    for (int query = 0; query < queries; ++query) {
        if (query > 0)
            start = estimate.nextStartMs(start + 4000, StartToReadMs + WindowMs / 2);
        const qint64 read = start + StartToReadMs + (query * 7919) % (WindowMs + 1);
        estimate.add(namedSecond(read, offsetMs), start + StartToReadMs,
                     start + StartToReadMs + WindowMs);
    }
    return estimate;
}
} // namespace

class TestOffsetEstimate : public QObject {
    Q_OBJECT
private slots:
    // One reply: the offset lies in a second-wide interval, widened by the window.
    void oneReplyGivesASecondWideInterval() {
        OffsetEstimate estimate;
        QVERIFY(estimate.isConsistent());
        // Named 10:00:03, read between local 10:00:00.200 and 10:00:00.260.
        estimate.add(36'003'000, 36'000'200, 36'000'260);
        QCOMPARE(estimate.replies(), 1);
        QCOMPARE(estimate.lowMs(), 2'740);
        QCOMPARE(estimate.highMs(), 3'800);
        QCOMPARE(estimate.widthMs(), 1'060);
        QCOMPARE(estimate.middleMs(), 3'270);
    }

    // A second reply keeps what both allow; contradicting ones leave nothing.
    void repliesNarrowTheInterval_data() {
        QTest::addColumn<qint64>("secondNamed");
        QTest::addColumn<qint64>("readFrom");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<bool>("consistent");
        // The first reply: named 3 s, read in [0, 10] -> [2990, 4000).
        QTest::newRow("the second turned before the read")
            << qint64(8'000) << qint64(4'500) << qint64(3'490) << qint64(4'000) << true;
        QTest::newRow("the second had not turned at the read")
            << qint64(7'000) << qint64(4'500) << qint64(2'990) << qint64(3'500) << true;
        QTest::newRow("a server that stepped back")
            << qint64(5'000) << qint64(4'000) << qint64(2'990) << qint64(2'000) << false;
    }
    void repliesNarrowTheInterval() {
        QFETCH(qint64, secondNamed);
        QFETCH(qint64, readFrom);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(bool, consistent);
        OffsetEstimate estimate;
        estimate.add(3'000, 0, 10);
        estimate.add(secondNamed, readFrom, readFrom + 10);
        QCOMPARE(estimate.isConsistent(), consistent);
        QCOMPARE(estimate.lowMs(), low);
        QCOMPARE(estimate.highMs(), high);
    }

    // The next start puts the server's reading, by the estimate, just on a second's turn.
    void nextStartAimsAtTheTurnOfTheServersSecond_data() {
        QTest::addColumn<qint64>("offset"); // the middle of the estimate
        QTest::addColumn<qint64>("earliest");
        QTest::addColumn<qint64>("startToRead");
        QTest::addColumn<qint64>("start");
        QTest::newRow("server 3.27 s ahead")
            << qint64(3'270) << qint64(10'000) << qint64(5) << qint64(10'725);
        QTest::newRow("already on the turn")
            << qint64(0) << qint64(10'000) << qint64(0) << qint64(10'000);
        QTest::newRow("server 0.8 s behind")
            << qint64(-800) << qint64(10'000) << qint64(5) << qint64(10'795);
        QTest::newRow("before the epoch")
            << qint64(-300) << qint64(-10'000) << qint64(0) << qint64(-9'700);
    }
    void nextStartAimsAtTheTurnOfTheServersSecond() {
        QFETCH(qint64, offset);
        QFETCH(qint64, earliest);
        QFETCH(qint64, startToRead);
        QFETCH(qint64, start);
        OffsetEstimate estimate;
        // [offset - 500, offset + 500): a reply of second 0 read at 500 - offset.
        estimate.add(0, 500 - offset, 500 - offset);
        QCOMPARE(estimate.middleMs(), offset);
        const qint64 next = estimate.nextStartMs(earliest, startToRead);
        QCOMPARE(next, start);
        QVERIFY(next >= earliest && next < earliest + 1'000);
    }

    // Queries timed by the estimate halve the interval each time: after seven, the middle is
    // within a few milliseconds of the true offset, whatever it is, under a second included.
    void timedQueriesConvergeOnTheOffset_data() {
        QTest::addColumn<qint64>("offset");
        for (qint64 offset : {3'372, 490, -800, 0, 999, -4'999, 1, 2'500})
            QTest::addRow("%lld ms", static_cast<long long>(offset)) << offset;
    }
    void timedQueriesConvergeOnTheOffset() {
        QFETCH(qint64, offset);
        const OffsetEstimate estimate = converge(offset, 7);
        QVERIFY(estimate.isConsistent());
        QVERIFY2(
            estimate.lowMs() <= offset && offset < estimate.highMs(),
            qPrintable(QStringLiteral("[%1, %2)").arg(estimate.lowMs()).arg(estimate.highMs())));
        QVERIFY2(estimate.widthMs() <= 1'000 / 64 + 2 * WindowMs,
                 qPrintable(QString::number(estimate.widthMs())));
        QVERIFY2(std::llabs(estimate.middleMs() - offset) <= 8,
                 qPrintable(QString::number(estimate.middleMs())));
    }

    // After the halving queries, one timed to bound the offset from the side the last reply
    // did not: wherever the offset lies in the interval, it agrees with all before it, and
    // the last two replies together hold the offset within a few milliseconds of the
    // interval.
    void aConfirmingQueryBoundsTheOtherSide_data() {
        QTest::addColumn<qint64>("offset");
        for (qint64 offset : {3'372, 490, -800, 0, 999, -4'999, 1, 2'500, 7, -13})
            QTest::addRow("%lld ms", static_cast<long long>(offset)) << offset;
    }
    void aConfirmingQueryBoundsTheOtherSide() {
        QFETCH(qint64, offset);
        constexpr qint64 StartMs = 1'797'000'000'123;
        OffsetEstimate estimate = converge(offset, 7, StartMs);
        const qint64 low = estimate.lowMs();
        const qint64 high = estimate.highMs();
        const qint64 start = estimate.confirmingStartMs(StartMs + 40'000, StartToReadMs + WindowMs);
        QVERIFY(start >= StartMs + 40'000 && start < StartMs + 41'000);
        const qint64 read = start + StartToReadMs + WindowMs / 2;
        estimate.add(namedSecond(read, offset), start + StartToReadMs,
                     start + StartToReadMs + WindowMs);
        QVERIFY(estimate.isConsistent());
        QCOMPARE(estimate.lowMs(), low);
        QCOMPARE(estimate.highMs(), high);
        QVERIFY(estimate.lastTwoBracket());
        const OffsetInterval proven = estimate.proven();
        QVERIFY(proven.lowMs <= offset && offset < proven.highMs);
        QVERIFY2(proven.widthMs() <= estimate.widthMs() + 10,
                 qPrintable(QStringLiteral("[%1, %2)").arg(proven.lowMs).arg(proven.highMs)));
        QVERIFY(estimate.claimUncertaintyMs() >= proven.halfWidthMs());
    }

    // Two replies from the same side of the offset leave most of a second between them.
    void twoRepliesFromOneSideDoNotBracket() {
        OffsetEstimate estimate;
        estimate.add(3'000, 0, 10);        // [2990, 4000)
        estimate.add(7'000, 4'500, 4'510); // [2490, 3500): both below 4000 and 3500
        QVERIFY(estimate.isConsistent());
        QVERIFY(!estimate.lastTwoBracket());
        estimate.add(11'000, 7'700, 7'710); // [3290, 4300): from below
        QVERIFY(estimate.lastTwoBracket());
        QCOMPARE(estimate.proven().lowMs, 3'290);
        QCOMPARE(estimate.proven().highMs, 3'500);
    }
};

QTEST_GUILESS_MAIN(TestOffsetEstimate)
#include "tst_offsetestimate.moc"
