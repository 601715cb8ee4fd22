#include "ClockIcon.h"

#include <QCoreApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace quellmoor::window {

namespace {

// The picture is designed on a 32 x 32 grid; every measure below is in grid units.
constexpr double Grid = 32.0;
constexpr QPointF Centre{16.0, 16.0};
constexpr double FaceRadius = 16.0;
constexpr double DialRadius = 15.0; // leaves a one-unit rim
constexpr double MarkRadius = 12.0;
constexpr double MarkSize = 2.0;
constexpr double HandWidth = 2.0;
constexpr double MinuteHandTip = 6.0; // y of the tip, just short of the 12 o'clock mark
constexpr double HourHandTip = 24.0;  // x of the tip, well short of the 3 o'clock mark
constexpr double HubRingRadius = 3.5;
constexpr double HubRadius = 2.0;

QColor rimColour() {
    return QColor(128, 0, 0);
}
QColor dialColour() {
    return QColor(192, 192, 192);
}
QColor inkColour() {
    return QColor(0, 0, 0);
}

// Marks and hands are upright rectangles; snapping their edges to whole pixels keeps them
// crisp at sizes the grid does not divide evenly. Nothing shrinks below one pixel.
QRect snapped(const QRectF& grid, double scale, const QPoint& origin) {
    const int left = static_cast<int>(std::lround(grid.left() * scale));
    const int top = static_cast<int>(std::lround(grid.top() * scale));
    const int right = std::max(left + 1, static_cast<int>(std::lround(grid.right() * scale)));
    const int bottom = std::max(top + 1, static_cast<int>(std::lround(grid.bottom() * scale)));
    return QRect(origin + QPoint(left, top), origin + QPoint(right - 1, bottom - 1));
}

void drawDisc(QPainter& painter, double radius, const QColor& colour, double scale,
              const QPoint& origin) {
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(origin) + Centre * scale, radius * scale, radius * scale);
}

// Whole-unit positions on the grid, so that the marks fall on pixel boundaries at 32 and at
// its multiples.
QPointF hourMarkCentre(int hour) {
    const double angle = hour * M_PI / 6.0;
    return Centre + QPointF(std::round(MarkRadius * std::sin(angle)),
                            -std::round(MarkRadius * std::cos(angle)));
}

void drawHourMarks(QPainter& painter, double scale, const QPoint& origin) {
    const QSizeF markSize(MarkSize, MarkSize);
    for (int hour = 0; hour < 12; ++hour) {
        const QRectF mark(hourMarkCentre(hour) - QPointF(MarkSize / 2, MarkSize / 2), markSize);
        painter.fillRect(snapped(mark, scale, origin), inkColour());
    }
}

void drawHands(QPainter& painter, double scale, const QPoint& origin) {
    const double half = HandWidth / 2;
    const QRectF minuteHand(QPointF(Centre.x() - half, MinuteHandTip),
                            QPointF(Centre.x() + half, Centre.y()));
    const QRectF hourHand(QPointF(Centre.x(), Centre.y() - half),
                          QPointF(HourHandTip, Centre.y() + half));
    painter.fillRect(snapped(minuteHand, scale, origin), inkColour());
    painter.fillRect(snapped(hourHand, scale, origin), inkColour());
}

QImage renderOnTransparent(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ClockIcon::draw(painter, image.rect());
    return image;
}

class ClockIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        ClockIcon::draw(*painter, rect);
    }
    // The base class paints onto a pixmap it never clears, which would put noise around the
    // face. A size is drawn once for all the icons in one pass of the event loop: the X11
    // window system asks for every available size twice while a window is made (for the
    // application's icon, then for the widget's), and drawing them all again was a twentieth
    // of the window's start-up. The drawings are let go when the event loop next runs, so
    // that a program that stays in the tray does not keep 0.4 MiB of them. Pixmaps belong to
    // the GUI thread, and so does this.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        static QHash<QSize, QPixmap> drawnInThisPass;
        const auto drawn = drawnInThisPass.constFind(size);
        if (drawn != drawnInThisPass.cend())
            return *drawn;
        // Let go at the latest when the application ends: a pixmap outlives it badly.
        static const bool clearedAtTheEnd =
            (qAddPostRoutine([] { drawnInThisPass.clear(); }), true);
        Q_UNUSED(clearedAtTheEnd);
        if (drawnInThisPass.isEmpty())
            QTimer::singleShot(0, [] { drawnInThisPass.clear(); });
        const QPixmap picture = QPixmap::fromImage(renderOnTransparent(size));
        drawnInThisPass.insert(size, picture);
        return picture;
    }
    QIconEngine* clone() const override { return new ClockIconEngine; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : ClockIcon::StandardSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }
};

} // namespace

namespace ClockIcon {

void draw(QPainter& painter, const QRect& target) {
    const int side = std::min(target.width(), target.height());
    if (side <= 0)
        return;
    const QPoint origin =
        target.topLeft() + QPoint((target.width() - side) / 2, (target.height() - side) / 2);
    const double scale = side / Grid;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    drawDisc(painter, FaceRadius, rimColour(), scale, origin);
    drawDisc(painter, DialRadius, dialColour(), scale, origin);
    drawHourMarks(painter, scale, origin);
    drawHands(painter, scale, origin);
    drawDisc(painter, HubRingRadius, rimColour(), scale, origin);
    drawDisc(painter, HubRadius, inkColour(), scale, origin);
    painter.restore();
}

} // namespace ClockIcon

QImage renderClockIcon(int size) {
    return renderOnTransparent(QSize(size, size));
}

QIcon clockIcon() {
    return QIcon(new ClockIconEngine);
}

} // namespace quellmoor::window
