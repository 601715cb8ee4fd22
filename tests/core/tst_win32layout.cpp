// The Win32 window's layout tables, their conversion to pixels, and the clock's pixels: all
// standard C++, so these run on Linux and under Wine alike.
#include "window-win32/ClockPixels.h"
#include "window-win32/WindowLayout.h"

#include <algorithm>
#include <doctest/doctest.h>
#include <set>
#include <string>

using namespace quellmoor::window_win32;
namespace Layout = WindowLayout;

namespace {

// Besides whole multiples of 96 there are fractional scales such as 120 and 144, where rounding
// can push neighbouring edges apart or together, and 72, which lies below the usual 96.
constexpr int Resolutions[] = {72, 96, 120, 144, 168, 192, 288};

// Edges may coincide, so a control that fills its frame exactly is still within it.
bool within(const Layout::PixelRect& inner, const Layout::PixelRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

// Finds a control by its name in the layout table. A name that is not there ends the test case at
// the REQUIRE, before the end iterator could be dereferenced. The reference points into the table
// itself.
const Layout::Control& control(std::string_view name) {
    const auto found = std::find_if(Layout::Controls.begin(), Layout::Controls.end(),
                                    [name](const auto& each) { return each.name == name; });
    REQUIRE(found != Layout::Controls.end());
    return *found;
}

// Pixels lie row by row from the top. The cast comes before the multiplication, so the index is
// computed in std::size_t.
std::uint32_t pixelAt(const std::vector<std::uint32_t>& pixels, int size, int x, int y) {
    return pixels[std::size_t(y) * size + x];
}

} // namespace

TEST_CASE("twips become pixels at the display's resolution, halves away from zero") {
    struct Row {
        int twips;
        int dpi;
        int pixels;
    };
    // A twip is 1/1440 inch, so pixels are twips * dpi / 1440: 2175 at 120 gives 181.25, hence
    // 181, and 30 at 72 gives 1.5, hence 2. A resolution of zero or less counts as 96.
    const Row rows[] = {
        {4890, 96, 326}, {2160, 96, 144}, {120, 96, 8},   {4890, 144, 489}, {2175, 120, 181},
        {30, 72, 2},     {10, 72, 1},     {4890, 0, 326}, {4890, -5, 326},  {0, 192, 0},
    };
    for (const Row& row : rows) {
        CAPTURE(row.twips);
        CAPTURE(row.dpi);
        CHECK(Layout::twipsToPixels(row.twips, row.dpi) == row.pixels);
    }
}

TEST_CASE("a label is placed from its frame's corner") {
    // inClientArea turns a place relative to the containing frame into one relative to the client
    // area, which is what the window needs to place the control.
    const Layout::TwipRect placed = Layout::inClientArea(control("lblTime"));
    CHECK(placed.left == 240);
    CHECK(placed.top == 960);
    CHECK(placed.width == 1935);
    CHECK(placed.height == 255);
    const Layout::TwipRect button = Layout::inClientArea(control("cmdSync"));
    CHECK(button.left == 2760);
    CHECK(button.top == 1320);
}

TEST_CASE("at every resolution each label lies in its frame and every control in the client area") {
    for (const int dpi : Resolutions) {
        CAPTURE(dpi);
        const Layout::PixelRect client =
            Layout::toPixels({0, 0, Layout::ClientWidthTwips, Layout::ClientHeightTwips}, dpi);
        for (const Layout::Control& each : Layout::Controls) {
            CAPTURE(std::string(each.name));
            // The place is worked out in twips first and then rounded to pixels. A control and its
            // frame are rounded separately, so containment in twips does not by itself prove
            // containment in pixels; hence the check at each resolution.
            const Layout::PixelRect place = Layout::toPixels(Layout::inClientArea(each), dpi);
            CHECK(place.width > 0);
            CHECK(place.height > 0);
            CHECK(within(place, client));
            // An empty container name means that the control stands directly in the client area,
            // which has been checked above.
            if (!each.container.empty()) {
                const Layout::PixelRect frame =
                    Layout::toPixels(Layout::inClientArea(control(each.container)), dpi);
                CHECK(within(place, frame));
            }
        }
    }
}

TEST_CASE("the divider is one pixel wide between the columns") {
    // The place and the height double from 96 to 192, but the width stays at one pixel.
    CHECK(Layout::line1InPixels(96) == Layout::PixelRect{160, 16, 1, 96});
    CHECK(Layout::line1InPixels(192) == Layout::PixelRect{320, 32, 1, 192});
    for (const int dpi : Resolutions) {
        CAPTURE(dpi);
        const Layout::PixelRect line = Layout::line1InPixels(dpi);
        // The frames' own twips are used without inClientArea, which counts on the frames having
        // no container themselves.
        const Layout::PixelRect left = Layout::toPixels(control("fraTime").twips, dpi);
        const Layout::PixelRect right = Layout::toPixels(control("fraStatus").twips, dpi);
        CHECK(line.left >= left.left + left.width);
        // The line is one pixel wide, so a left edge strictly before the right frame keeps all of
        // it outside that frame.
        CHECK(line.left < right.left);
    }
}

TEST_CASE("the fonts are 8.25 points at the display's resolution") {
    // 8.25 points are 8.25 * 96 / 72 = 11 pixels; at 144 they are 16.5, rounded to 17. The sign is
    // minus because Windows reads a negative font height as the height of the characters, not of
    // the whole cell.
    CHECK(Layout::fontHeightInPixels(96) == -11);
    CHECK(Layout::fontHeightInPixels(144) == -17);
    CHECK(Layout::fontHeightInPixels(192) == -22);
    CHECK(Layout::fontHeightInPixels(0) == -11);
}

TEST_CASE("the About window is moved just as far as it takes to lie in the usable area") {
    struct Row {
        const char* what;
        Layout::PixelRect wanted;
        Layout::PixelRect kept;
    };
    const Layout::PixelRect available{0, 0, 1024, 738};
    // The size is kept and just the corner moves: 1024 - 290 = 734 and 738 - 210 = 528. For a
    // window larger than the area the top-left corner wins, so its title bar stays in reach while
    // the right and bottom run over.
    const Row rows[] = {
        {"fits", {515, 386, 290, 210}, {515, 386, 290, 210}},
        {"past the right edge", {900, 100, 290, 210}, {734, 100, 290, 210}},
        {"past the bottom edge", {100, 600, 290, 210}, {100, 528, 290, 210}},
        {"larger than the area", {515, 386, 1200, 900}, {0, 0, 1200, 900}},
        {"above and left of it", {-50, -20, 290, 210}, {0, 0, 290, 210}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.what);
        CHECK(Layout::About::keptWithin(row.wanted, available) == row.kept);
    }
}

TEST_CASE("the menus: names once each, access keys where the layout has them") {
    std::set<std::string_view> names;
    for (const Layout::MenuEntry& entry : Layout::Menus) {
        CAPTURE(std::string(entry.name));
        // insert reports false for a name already in the set, which is how a duplicate shows.
        CHECK(names.insert(entry.name).second);
        if (entry.kind == Layout::MenuKind::Separator)
            CHECK(entry.caption.empty());
        else
            CHECK(!entry.caption.empty());
        // An entry with a parent must hang under something that can open; a plain item cannot hold
        // others.
        if (entry.parent)
            CHECK(Layout::menuEntry(*entry.parent).kind != Layout::MenuKind::Item);
    }
    struct Key {
        Layout::MenuItem item;
        char key;
    };
    using M = Layout::MenuItem;
    // The key is the letter after the caption's ampersand, in the caption's own case, as in 'x'
    // for mnuExit. '\0' stands for a caption that must have no ampersand.
    const Key keys[] = {{M::mnuFile, 'F'},  {M::mnuOpenLog, 'O'}, {M::mnuExit, 'x'},
                        {M::mnuTools, 'T'}, {M::mnuHelp, 'H'},    {M::mnuAbout, 'A'},
                        {M::mnuLog, '\0'},  {M::mnu1Hour, '\0'},  {M::mnuOpen, '\0'},
                        {M::mnuClose, '\0'}};
    for (const Key& key : keys) {
        const std::string_view caption = Layout::menuEntry(key.item).caption;
        CAPTURE(std::string(caption));
        const auto mark = caption.find('&');
        if (key.key == '\0')
            CHECK(mark == std::string_view::npos);
        else
            CHECK((mark != std::string_view::npos && caption[mark + 1] == key.key));
    }
    // These three checks follow the chain from mnuHour through mnuAutoUpdate up to the hidden
    // popup menu.
    CHECK(Layout::menuEntry(M::mnuPopup).kind == Layout::MenuKind::HiddenMenu);
    CHECK(Layout::menuEntry(M::mnuHour).parent == M::mnuAutoUpdate);
    CHECK(Layout::menuEntry(M::mnuAutoUpdate).parent == M::mnuPopup);
}

TEST_CASE("the clock: dark-red rim, grey dial, black hands and hub, transparent outside") {
    constexpr int Size = 32;
    const std::vector<std::uint32_t> pixels = drawClockPixels(Size);
    REQUIRE(pixels.size() == std::size_t(Size * Size));
    struct Row {
        const char* what;
        int x;
        int y;
        std::uint32_t pixel;
    };
    // A pixel is 0xAARRGGBB, with alpha in the top byte. The hub lies at Size / 2 = 16; the minute
    // hand points up from it and the hour hand to the right, as at three o'clock.
    const Row rows[] = {
        {"top-left corner", 0, 0, 0x00000000},
        {"bottom-right corner", 31, 31, 0x00000000},
        {"rim at the top", 16, 0, 0xFF800000},
        {"rim at the left", 0, 16, 0xFF800000},
        {"dial", 20, 20, 0xFFC0C0C0},
        {"dial", 10, 24, 0xFFC0C0C0},
        {"hub", 16, 16, 0xFF000000},
        {"minute hand", 16, 8, 0xFF000000},
        {"hour hand", 22, 16, 0xFF000000},
        {"12 o'clock mark", 15, 3, 0xFF000000},
        {"6 o'clock mark", 16, 28, 0xFF000000},
        {"hub ring", 14, 18, 0xFF800000},
    };
    for (const Row& row : rows) {
        CAPTURE(row.what);
        CAPTURE(row.x);
        CAPTURE(row.y);
        CHECK(pixelAt(pixels, Size, row.x, row.y) == row.pixel);
    }
}

TEST_CASE("the clock at the sizes Windows asks for: transparent corners, a dark hub") {
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
        CAPTURE(size);
        const std::vector<std::uint32_t> pixels = drawClockPixels(size);
        REQUIRE(pixels.size() == std::size_t(size) * size);
        CHECK((pixelAt(pixels, size, 0, 0) >> 24) == 0u);
        CHECK((pixelAt(pixels, size, size - 1, size - 1) >> 24) == 0u);
        // At the smallest sizes the hub is a pixel or two, blended with its ring.
        const std::uint32_t hub = pixelAt(pixels, size, size / 2, size / 2);
        CHECK((hub >> 24) == 0xFFu);
        // Black blended with the ring's dark red 0x800000 may leave some red, but less than half
        // of the ring's.
        CHECK(((hub >> 16) & 0xFF) < 0x40u);
        // Neither the hub nor its ring has green or blue, so anything here would mean that the
        // grey dial has bled in.
        CHECK((hub & 0xFFFF) == 0u);
        const auto opaque = std::count_if(pixels.begin(), pixels.end(),
                                          [](std::uint32_t pixel) { return pixel >> 24 == 0xFF; });
        // The face is a disc: about pi/4 of the square, less its blended edge.
        CHECK(opaque > std::ptrdiff_t(size) * size * 6 / 10);
        CHECK(opaque < std::ptrdiff_t(size) * size * 8 / 10);
    }
    // A size of zero gives an empty picture, not a failure.
    CHECK(drawClockPixels(0).empty());
}
