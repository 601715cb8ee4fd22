/*
 * Checks how ClockSeededRandom turns bits into a float in [0, 1), how evenly its draws fall, and
 * how they depend on the seed. Most cases call seed() with fixed clock readings and so repeat
 * exactly; the uniformity and reseed tests use the real clocks through reseedFromClock(). Each
 * test makes its own generators, so no state passes between them.
 */
#include "platform/linux/ClockSeededRandom.h"

#include <QtTest>

#include <array>

using namespace quellmoor::platform;

class ClockSeededRandomTest : public QObject {
    Q_OBJECT

private slots:
    void unitFromBits_data();
    void unitFromBits();
    void drawsAreUniformInTheUnitInterval();
    void reseedsAtDifferentMomentsDrawDifferently();
    void seedsOneTickApartDrawDifferently_data();
    void seedsOneTickApartDrawDifferently();
    void aReseedReplacesEverythingDrawnBefore();
};

// The expected values follow from keeping the upper 24 bits and dividing by 2^24: 0xFF lies wholly
// in the dropped bits and gives 0, and all ones give 1 - 2^-24. A float holds 24 significant bits,
// so scaling all 32 would round the largest value up to 1.
void ClockSeededRandomTest::unitFromBits_data() {
    QTest::addColumn<quint32>("bits");
    QTest::addColumn<float>("unit");
    QTest::newRow("zero") << 0u << 0.0f;
    QTest::newRow("low bits only") << 0xFFu << 0.0f;
    QTest::newRow("half") << 0x80000000u << 0.5f;
    QTest::newRow("all ones stays below one") << 0xFFFFFFFFu << 1.0f - 1.0f / float(1 << 24);
}

void ClockSeededRandomTest::unitFromBits() {
    QFETCH(quint32, bits);
    QFETCH(float, unit);
    QCOMPARE(ClockSeededRandom::unitFromBits(bits), unit);
    // QCOMPARE on floats allows a small tolerance and would accept 1.0 in the last row, so the
    // upper bound needs this strict check.
    QVERIFY(ClockSeededRandom::unitFromBits(bits) < 1.0f);
}

// The server draw takes floor(r * 10 + 1): each of the ten entries must come up about as
// often as the others. With 100000 draws a tenth is 10000 +- 95; the bounds are 20 sigma wide.
void ClockSeededRandomTest::drawsAreUniformInTheUnitInterval() {
    ClockSeededRandom random;
    random.reseedFromClock();
    std::array<int, 10> counts{};
    constexpr int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const float r = random.nextUnit();
        QVERIFY(r >= 0.0f && r < 1.0f);
        // r = 0.37 counts in slot 3. The check above keeps the index in range: even 1 - 2^-24
        // gives about 9.999999, slot 9.
        ++counts[size_t(r * 10.0f)];
    }
    for (int count : counts)
        QVERIFY2(count > 8000 && count < 12000, qPrintable(QString::number(count)));
}

void ClockSeededRandomTest::reseedsAtDifferentMomentsDrawDifferently() {
    ClockSeededRandom random;
    auto eightDraws = [&] {
        random.reseedFromClock();
        QList<float> draws;
        for (int i = 0; i < 8; ++i)
            draws.append(random.nextUnit());
        return draws;
    };
    const QList<float> first = eightDraws();
    // The pause makes sure that the clocks have moved on between the two reseeds.
    QTest::qSleep(2);
    const QList<float> second = eightDraws();
    QVERIFY(first != second);
}

// Two syncs started a nanosecond apart, on either clock, must not be bound to the same server.
void ClockSeededRandomTest::seedsOneTickApartDrawDifferently_data() {
    QTest::addColumn<quint64>("wallNs");
    QTest::addColumn<quint64>("monotonicNs");
    QTest::addColumn<quint64>("otherWallNs");
    QTest::addColumn<quint64>("otherMonotonicNs");
    const quint64 wall = 1'797'000'000'123'456'789ull; // December 2026
    const quint64 monotonic = 86'400'000'000'000ull;   // a day after boot
    QTest::newRow("wall clock one ns later") << wall << monotonic << wall + 1 << monotonic;
    QTest::newRow("monotonic clock one ns later") << wall << monotonic << wall << monotonic + 1;
    // The wall clock ends 3599 seconds lower while the monotonic clock is one second ahead, so the
    // two changes must not cancel out.
    QTest::newRow("wall clock set back an hour, a second later")
        << wall << monotonic << wall - 3'600'000'000'000ull + 1'000'000'000ull
        << monotonic + 1'000'000'000ull;
    QTest::newRow("both clocks near zero") << quint64(0) << quint64(0) << quint64(1) << quint64(0);
}

void ClockSeededRandomTest::seedsOneTickApartDrawDifferently() {
    QFETCH(quint64, wallNs);
    QFETCH(quint64, monotonicNs);
    QFETCH(quint64, otherWallNs);
    QFETCH(quint64, otherMonotonicNs);
    ClockSeededRandom one;
    ClockSeededRandom other;
    one.seed(wallNs, monotonicNs);
    other.seed(otherWallNs, otherMonotonicNs);
    // Compares the very first draw: neighbouring seeds have to differ at once, not after some
    // warming up.
    QVERIFY(one.nextUnit() != other.nextUnit());
}

// The draw after a reseed depends on the clock reading alone, not on what came before it.
void ClockSeededRandomTest::aReseedReplacesEverythingDrawnBefore() {
    ClockSeededRandom fresh;
    fresh.seed(42, 7);
    const float first = fresh.nextUnit();
    const float second = fresh.nextUnit();

    ClockSeededRandom used;
    used.seed(1'000'000, 99);
    for (int i = 0; i < 1000; ++i)
        used.nextUnit();
    used.seed(42, 7);
    QCOMPARE(used.nextUnit(), first);
    // The second draw must match too, which shows that the whole state was replaced, not just the
    // next value.
    QCOMPARE(used.nextUnit(), second);
    // Without this, a generator that returned one constant would pass the comparisons above.
    QVERIFY(first != second);
}

QTEST_GUILESS_MAIN(ClockSeededRandomTest)
#include "tst_clockseededrandom.moc"
