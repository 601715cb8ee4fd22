/*
 * Checks the arithmetic that turns twips into pixels, and the order and naming of the entries in
 * the Controls and Menus tables. The arithmetic tests are data-driven and go from screen
 * resolution to twips per pixel, then to single lengths, rectangles and the client area. The order
 * tests walk a table once, keeping the names seen so far, so that a parent listed too late is
 * caught.
 */
#include "window/MainWindowLayout.h"

#include <QTest>

using namespace quellmoor::window;

namespace Layout = MainWindowLayout;

class TestMainWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void twipsPerPixelFollowsTheScreen_data();
    void twipsPerPixelFollowsTheScreen();
    void twipsRoundToTheNearestPixel_data();
    void twipsRoundToTheNearestPixel();
    void rectanglesConvertTheirEdges_data();
    void rectanglesConvertTheirEdges();
    void clientAreaAndLine_data();
    void clientAreaAndLine();
    void everyContainerPrecedesItsControls();
    void everyMenuItemHasAParentMenuBeforeIt();
    void namesAreUnique();
};

void TestMainWindowLayout::twipsPerPixelFollowsTheScreen_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("expected");
    // An inch has 1440 twips, so the expected value is 1440 / dpi: 1440 / 96 = 15 and 1440 / 144 =
    // 10.
    QTest::newRow("96 dpi") << 96.0 << 15.0;
    QTest::newRow("192 dpi") << 192.0 << 7.5;
    QTest::newRow("144 dpi") << 144.0 << 10.0;
    // Zero and negative resolutions both fall back to the 96 dpi value, which keeps the ratio
    // usable as a divisor.
    QTest::newRow("no resolution reported") << 0.0 << 15.0;
    QTest::newRow("nonsense resolution") << -72.0 << 15.0;
}

void TestMainWindowLayout::twipsPerPixelFollowsTheScreen() {
    QFETCH(double, dpi);
    QFETCH(double, expected);
    QCOMPARE(Layout::twipsPerPixelAt(dpi), expected);
}

void TestMainWindowLayout::twipsRoundToTheNearestPixel_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact at 15") << 2400 << 15.0 << 160;
    QTest::newRow("exact at 7.5") << 2400 << 7.5 << 320;
    QTest::newRow("just under half") << 7 << 15.0 << 0;
    QTest::newRow("just over half") << 8 << 15.0 << 1;
    QTest::newRow("half goes up") << 2175 << 10.0 << 218;
    // 2165 / 10 = 216.5 must give 217. Rounding halves to the even number would give 216 here, yet
    // would pass the row before, where 217.5 becomes 218.
    QTest::newRow("another half goes up") << 2165 << 10.0 << 217;
    QTest::newRow("zero") << 0 << 15.0 << 0;
}

void TestMainWindowLayout::twipsRoundToTheNearestPixel() {
    QFETCH(int, twips);
    QFETCH(double, ratio);
    QFETCH(int, expected);
    QCOMPARE(Layout::twipsToPixels(twips, ratio), expected);
}

void TestMainWindowLayout::rectanglesConvertTheirEdges_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("fraTime at 15") << 120 << 720 << 2175 << 495 << 15.0 << QRect(8, 48, 145, 33);
    QTest::newRow("fraTime at 7.5") << 120 << 720 << 2175 << 495 << 7.5 << QRect(16, 96, 290, 66);
    // 12 + 217.5 would round the size and the position apart; the edges 12 and 229.5 -> 230
    // keep the right edge where the twips put it.
    QTest::newRow("fraTime at 10") << 120 << 720 << 2175 << 495 << 10.0 << QRect(12, 72, 218, 50);
    // Both edges fall on a half and both go up, 12.5 to 13 and 229.5 to 230, so the width is 230 -
    // 13 = 217.
    QTest::newRow("odd left at 10") << 125 << 0 << 2170 << 10 << 10.0 << QRect(13, 0, 217, 1);
}

void TestMainWindowLayout::rectanglesConvertTheirEdges() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, ratio);
    QFETCH(QRect, expected);
    QCOMPARE(Layout::toPixels({left, top, width, height}, ratio), expected);
}

void TestMainWindowLayout::clientAreaAndLine_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("line");
    QTest::newRow("96 dpi") << 15.0 << QSize(326, 144) << QRect(160, 16, 1, 96);
    // Half the ratio doubles every length except the line's width, which stays at one pixel.
    QTest::newRow("192 dpi") << 7.5 << QSize(652, 288) << QRect(320, 32, 1, 192);
}

void TestMainWindowLayout::clientAreaAndLine() {
    QFETCH(double, ratio);
    QFETCH(QSize, client);
    QFETCH(QRect, line);
    QCOMPARE(Layout::clientSizeInPixels(ratio), client);
    QCOMPARE(Layout::line1InPixels(ratio), line);
}

// FrmMain builds the controls in table order; a label listed before its frame would have no
// parent to go into.
void TestMainWindowLayout::everyContainerPrecedesItsControls() {
    QStringList seenFrames;
    for (const Layout::Control& control : Layout::Controls) {
        // The check runs before the control's own name is added below, so a frame cannot count as
        // its own container.
        if (!control.container.isEmpty())
            QVERIFY2(seenFrames.contains(control.container), control.name.data());
        if (control.kind == Layout::ControlKind::Frame)
            seenFrames.append(control.name);
    }
}

void TestMainWindowLayout::everyMenuItemHasAParentMenuBeforeIt() {
    QStringList seenMenus;
    for (const Layout::MenuEntry& entry : Layout::Menus) {
        const bool topLevel =
            entry.kind == Layout::MenuKind::BarMenu || entry.kind == Layout::MenuKind::HiddenMenu;
        // This holds both ways: a top-level menu must name no parent, and every other entry must
        // name one.
        QCOMPARE(entry.parent.isEmpty(), topLevel);
        if (!topLevel)
            QVERIFY2(seenMenus.contains(entry.parent), entry.name.data());
        // Only kinds that can hold entries are remembered, so naming a plain item as parent fails
        // even if that item comes earlier.
        if (topLevel || entry.kind == Layout::MenuKind::SubMenu)
            seenMenus.append(entry.name);
    }
}

void TestMainWindowLayout::namesAreUnique() {
    QStringList names{Layout::Line1Name, Layout::WindowName, Layout::TimeTimerName,
                      Layout::UpdateTimerName};
    for (const Layout::Control& control : Layout::Controls)
        names.append(control.name);
    for (const Layout::MenuEntry& entry : Layout::Menus)
        names.append(entry.name);
    // The window's own menu entries, the History command and the precise sync's command.
    QCOMPARE(names.size(), 12 + 4 + 21 + 1);
    // The full count of 38 was confirmed first, so a smaller one now means a repeated name. The
    // match is case-sensitive. A new entry in either table has to raise both counts.
    names.removeDuplicates();
    QCOMPARE(names.size(), 12 + 4 + 21 + 1);
}

QTEST_APPLESS_MAIN(TestMainWindowLayout)
#include "tst_mainwindowlayout.moc"
