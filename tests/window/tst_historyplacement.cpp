/*
 * Feeds placeBeside a main window frame, a preferred and a smallest size and a screen's area, and
 * compares the returned frame exactly. The data function fills one row per arrangement, and Qt
 * Test runs the test function of the same name once for each. Two further checks apply to every
 * row: the frame lies inside the screen, and it keeps clear of the main window just where the row
 * says so.
 */
#include "window/HistoryPlacement.h"

#include <QTest>

using namespace quellmoor::window;

// The History window's frame beside the main window's, on screens with room on one side or
// another, and on one with room on none.
class TestHistoryPlacement : public QObject {
    Q_OBJECT
private slots:
    void placedBesideTheMainWindow_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("preferred");
        QTest::addColumn<QSize>("smallest");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("beside"); // clear of the main window
        const QSize preferred(800, 560), smallest(460, 360);
        const QRect fullHd(0, 0, 1920, 1080);
        QTest::newRow("room on the right") << fullHd << QRect(100, 100, 320, 200) << preferred
                                           << smallest << QRect(428, 100, 800, 560) << true;
        QTest::newRow("main window at the right edge: on its left")
            << fullHd << QRect(1500, 100, 320, 200) << preferred << smallest
            << QRect(692, 100, 800, 560) << true;
        // The main window ends at 795, so after a gap of 8 the frame starts at 803, and 1280 - 803
        // leaves 477, still above the smallest 460. The top moves up from 300 to 240 because 240 +
        // 560 just reaches the bottom at 800.
        QTest::newRow("centred on 1280x800: narrowed to the room on the right")
            << QRect(0, 0, 1280, 800) << QRect(485, 300, 310, 200) << preferred << smallest
            << QRect(803, 240, 477, 560) << true;
        QTest::newRow("a wide main window at the top: below it")
            << fullHd << QRect(0, 0, 1900, 300) << preferred << smallest << QRect(0, 308, 800, 560)
            << true;
        QTest::newRow("a wide main window at the bottom: above it")
            << fullHd << QRect(200, 700, 1700, 300) << preferred << smallest
            << QRect(200, 132, 800, 560) << true;
        QTest::newRow("a screen's area that does not start at 0")
            << QRect(1920, 32, 1280, 1024 - 32) << QRect(2000, 40, 320, 200) << preferred
            << smallest << QRect(2328, 40, 800, 560) << true;
        // Less the gap, left and right leave 349 each, under 460; above leaves 292 and below 260,
        // under 360. The tie goes to the right edge: 1024 - 800 = 224.
        QTest::newRow("no room on any side: at the screen's wider edge")
            << QRect(0, 0, 1024, 768) << QRect(357, 300, 310, 200) << preferred << smallest
            << QRect(224, 208, 800, 560) << false;
        QTest::newRow("no room on any side, at scale factor 2 on 1280x800")
            << QRect(0, 0, 640, 400) << QRect(157, 119, 328, 164) << QSize(780, 474)
            << QSize(362, 341) << QRect(0, 0, 640, 400) << false;
        QTest::newRow("no room on any side: narrowed to the screen")
            << QRect(0, 0, 640, 400) << QRect(160, 100, 305, 170) << preferred << smallest
            << QRect(0, 0, 640, 400) << false;
    }
    void placedBesideTheMainWindow() {
        QFETCH(QRect, screen);
        QFETCH(QRect, main);
        QFETCH(QSize, preferred);
        QFETCH(QSize, smallest);
        QFETCH(QRect, expected);
        QFETCH(bool, beside);
        const QRect frame = placeBeside(main, preferred, smallest, screen);
        QCOMPARE(frame, expected);
        QVERIFY(screen.contains(frame));
        // Being clear includes the gap: even grown by WindowGap - 1 on each side, the main window
        // must not touch the frame.
        QCOMPARE(frame.intersects(main.marginsAdded(
                     QMargins(WindowGap - 1, WindowGap - 1, WindowGap - 1, WindowGap - 1))),
                 !beside);
    }
};

QTEST_GUILESS_MAIN(TestHistoryPlacement)
#include "tst_historyplacement.moc"
