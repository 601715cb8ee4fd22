#include "platform/linux/ClockSeededRandom.h"

#include <QtTest>

#include <array>

class ClockSeededRandomTest : public QObject {
    Q_OBJECT

private slots:
    void unitFromBits_data();
    void unitFromBits();
    void drawsAreUniformInTheUnitInterval();
    void reseedsAtDifferentMomentsDrawDifferently();
};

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
    QTest::qSleep(2);
    const QList<float> second = eightDraws();
    QVERIFY(first != second);
}

QTEST_GUILESS_MAIN(ClockSeededRandomTest)
#include "tst_clockseededrandom.moc"
