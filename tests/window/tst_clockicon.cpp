/*
 * Checks the drawn clock face by sampling single pixels and by comparing whole images. Sample
 * points lie on a 32-unit grid and are scaled to the rendered size, so one table serves several
 * sizes. The later tests take renderClockIcon as their reference and expect clockIcon() and
 * ClockIcon::draw to match it exactly. They prove agreement only; that the drawing itself is right
 * rests on the pixel table.
 */
#include "window/ClockIcon.h"

#include <QPainter>
#include <QTest>
#include <cmath>

using namespace quellmoor::window;

namespace {

enum class Expect { Transparent, Rim, Dial, Ink };

// Antialiased edges may blend a little into a pixel that is all but covered.
bool near(int value, int wanted) {
    // The slack still keeps the colours apart: a wanted 192 takes 168 to 216, a wanted 128 takes
    // 104 to 152, and a wanted 0 ends at 24.
    return std::abs(value - wanted) <= 24;
}

// Transparent demands an alpha of exactly 0, while the colours need at least 224, so a
// half-covered edge pixel matches nothing. Sample points must therefore keep clear of edges.
bool matches(const QColor& pixel, Expect expect) {
    auto opaqueAs = [&](int r, int g, int b) {
        return pixel.alpha() >= 224 && near(pixel.red(), r) && near(pixel.green(), g) &&
               near(pixel.blue(), b);
    };
    switch (expect) {
    case Expect::Transparent:
        return pixel.alpha() == 0;
    case Expect::Rim:
        return opaqueAs(128, 0, 0);
    case Expect::Dial:
        return opaqueAs(192, 192, 192);
    case Expect::Ink:
        return opaqueAs(0, 0, 0);
    }
    return false;
}

// QImage counts images of different formats as unequal, so both sides of a comparison go through
// here first.
QImage straightAlpha(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

Q_DECLARE_METATYPE(Expect)

class TestClockIcon : public QObject {
    Q_OBJECT
private slots:
    void pixels_data();
    void pixels();
    void rendersTheRequestedSize_data();
    void rendersTheRequestedSize();
    void iconDrawsEachSizeAfresh_data();
    void iconDrawsEachSizeAfresh();
    void drawsCentredInAWideTarget();
    void aSizeAskedAgainIsTheSameDrawing();
};

// Sample points on the 32-unit design grid; the pixel under the point is checked.
void TestClockIcon::pixels_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QPointF>("gridPoint");
    QTest::addColumn<Expect>("expect");
    // At 32 a grid unit is one pixel; at 64 the point (16.5, 3.5) lands on pixel (33, 7).
    for (int size : {32, 64}) {
        const QByteArray at = " at " + QByteArray::number(size);
        QTest::newRow("top-left corner" + at) << size << QPointF(0.5, 0.5) << Expect::Transparent;
        QTest::newRow("bottom-right corner" + at)
            << size << QPointF(31.5, 31.5) << Expect::Transparent;
        // About 17.7 units from the grid's middle at (16, 16), so outside a circle of radius 16
        // though well inside the square.
        QTest::newRow("just off the face" + at) << size << QPointF(3.5, 3.5) << Expect::Transparent;
        QTest::newRow("rim at 12" + at) << size << QPointF(16.5, 0.5) << Expect::Rim;
        QTest::newRow("rim at 9" + at) << size << QPointF(0.5, 16.5) << Expect::Rim;
        QTest::newRow("dial lower left" + at) << size << QPointF(8.5, 20.5) << Expect::Dial;
        QTest::newRow("dial lower right" + at) << size << QPointF(22.5, 22.5) << Expect::Dial;
        QTest::newRow("mark at 12" + at) << size << QPointF(16.5, 3.5) << Expect::Ink;
        QTest::newRow("mark at 3" + at) << size << QPointF(28.5, 16.5) << Expect::Ink;
        QTest::newRow("minute hand" + at) << size << QPointF(16.5, 9.5) << Expect::Ink;
        QTest::newRow("hour hand" + at) << size << QPointF(21.5, 16.5) << Expect::Ink;
        // Together with the hour hand at 21.5 and the mark at 28.5, this holds a gap of dial open
        // between the two.
        QTest::newRow("beyond the hour hand" + at) << size << QPointF(25.5, 16.5) << Expect::Dial;
        QTest::newRow("hub ring" + at) << size << QPointF(16.5, 18.5) << Expect::Rim;
        QTest::newRow("centre" + at) << size << QPointF(16.5, 16.5) << Expect::Ink;
    }
    // At 16 pixels the hands are single solid pixels, not a grey blur.
    QTest::newRow("minute hand at 16") << 16 << QPointF(16.5, 10.5) << Expect::Ink;
    // Halved and floored, this point is pixel (10, 8), and the minute hand's point above is pixel
    // (8, 5).
    QTest::newRow("hour hand at 16") << 16 << QPointF(21.0, 17.0) << Expect::Ink;
    QTest::newRow("corner at 16") << 16 << QPointF(0.5, 0.5) << Expect::Transparent;
}

void TestClockIcon::pixels() {
    QFETCH(int, size);
    QFETCH(QPointF, gridPoint);
    QFETCH(Expect, expect);
    const QImage image = straightAlpha(renderClockIcon(size));
    const double scale = size / 32.0;
    const QPoint pixel(int(std::floor(gridPoint.x() * scale)),
                       int(std::floor(gridPoint.y() * scale)));
    const QColor colour = image.pixelColor(pixel);
    QVERIFY2(matches(colour, expect), qPrintable(QStringLiteral("pixel %1,%2 is %3 alpha %4")
                                                     .arg(pixel.x())
                                                     .arg(pixel.y())
                                                     .arg(colour.name())
                                                     .arg(colour.alpha())));
}

void TestClockIcon::rendersTheRequestedSize_data() {
    QTest::addColumn<int>("size");
    for (int size : ClockIcon::StandardSizes)
        QTest::addRow("%d", size) << size;
}

void TestClockIcon::rendersTheRequestedSize() {
    QFETCH(int, size);
    const QImage image = renderClockIcon(size);
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
}

void TestClockIcon::iconDrawsEachSizeAfresh_data() {
    // This also adds the size column, so only the extra row is left to add here.
    rendersTheRequestedSize_data();
    QTest::addRow("20, not a standard size") << 20;
}

// The icon at any size is the drawing at that size, not a neighbour scaled.
void TestClockIcon::iconDrawsEachSizeAfresh() {
    QFETCH(int, size);
    const QIcon icon = clockIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    const QImage fromIcon = straightAlpha(icon.pixmap(QSize(size, size)).toImage());
    // QIcon may hand back a smaller pixmap than asked for; checking the size first tells that
    // apart from wrong pixels.
    QCOMPARE(fromIcon.size(), QSize(size, size));
    QCOMPARE(fromIcon, straightAlpha(renderClockIcon(size)));
}

void TestClockIcon::drawsCentredInAWideTarget() {
    QImage wide(96, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, and the last check reads one outside the face.
    wide.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&wide);
        ClockIcon::draw(painter, wide.rect());
    }
    const QImage face = straightAlpha(renderClockIcon(32));
    // The 32-pixel face leaves 64 of the 96 columns free, 32 on each side, so it starts at x = 32.
    // Pixel (16, 16) lies in the left margin, which must stay untouched.
    QCOMPARE(straightAlpha(wide).copy(32, 0, 32, 32), face);
    QCOMPARE(straightAlpha(wide).pixelColor(16, 16).alpha(), 0);
}

// A size is drawn once for every icon in a pass of the event loop: asked again, of the same
// icon or of another, in the same pass or a later one, it is still the drawing at that size,
// and what a caller paints onto its copy stays its own.
void TestClockIcon::aSizeAskedAgainIsTheSameDrawing() {
    for (int size : {256, 16, 20}) {
        const QSize wanted(size, size);
        const QImage drawing = straightAlpha(renderClockIcon(size));
        QPixmap first = clockIcon().pixmap(wanted);
        QCOMPARE(straightAlpha(first.toImage()), drawing);
        // If this pixmap shared its pixels with a kept drawing, the requests below would come back
        // red.
        first.fill(Qt::red);
        const QIcon icon = clockIcon();
        QCOMPARE(straightAlpha(icon.pixmap(wanted).toImage()), drawing);
        QCOMPARE(straightAlpha(icon.pixmap(wanted).toImage()), drawing);
        // Lets pending events run, so the last request falls after anything that was put off until
        // then.
        QCoreApplication::processEvents();
        QCOMPARE(straightAlpha(icon.pixmap(wanted).toImage()), drawing);
    }
}

// QPixmap needs a GUI application object, so the guiless main won't do here.
QTEST_MAIN(TestClockIcon)
#include "tst_clockicon.moc"
