#pragma once

#include "WindowTexts.h"
#include "sync/SyncTexts.h"

#include <QLatin1StringView>
#include <QRect>
#include <QSize>
#include <array>

namespace quellmoor::window {

// Where everything of the main window sits, what it is called and what it reads at creation.
// Positions are in twips (1/1440 inch) from the top-left corner of the container: the client
// area below the menu bar, or the frame for a label inside one. Nothing here knows widgets;
// FrmMain builds itself from these tables and the tests read them.
namespace MainWindowLayout {

enum class ControlKind { Frame, Label, CommandButton };
enum class FontRole { Window, Label };

struct TwipRect {
    int left;
    int top;
    int width;
    int height;
};

struct Control {
    QLatin1StringView name;
    ControlKind kind;
    QLatin1StringView container; // empty: the client area
    TwipRect twips;
    QLatin1StringView caption;
    FontRole font;
    bool centred;
    int tabIndex;
};

// Parents come before their children, so the window can be built in table order.
// clang-format off
inline constexpr std::array<Control, 12> Controls{{
    // name, kind, container,
    //     left, top, width, height, caption, font, centred, tab index
    {QLatin1StringView("fraTime"), ControlKind::Frame, {},
        {120, 720, 2175, 495}, WindowTexts::SystemTime, FontRole::Window, false, 10},
    {QLatin1StringView("lblTime"), ControlKind::Label, QLatin1StringView("fraTime"),
        {120, 240, 1935, 255}, {}, FontRole::Label, true, 11},
    {QLatin1StringView("cmdQuit"), ControlKind::CommandButton, {},
        {2760, 1680, 1815, 255}, WindowTexts::Quit, FontRole::Window, false, 4},
    {QLatin1StringView("cmdSync"), ControlKind::CommandButton, {},
        {2760, 1320, 1815, 255}, QLatin1StringView(sync::SyncTexts::SyncCaption.data(), qsizetype(sync::SyncTexts::SyncCaption.size())), FontRole::Window, false, 3},
    {QLatin1StringView("fraStatus"), ControlKind::Frame, {},
        {2520, 600, 2295, 495}, WindowTexts::Status, FontRole::Window, false, 2},
    {QLatin1StringView("lblStatus"), ControlKind::Label, QLatin1StringView("fraStatus"),
        {120, 240, 2055, 255}, {}, FontRole::Label, true, 5},
    {QLatin1StringView("fraDifference"), ControlKind::Frame, {},
        {2520, 0, 2295, 495}, WindowTexts::TimeDifference, FontRole::Window, false, 1},
    {QLatin1StringView("lblDifference"), ControlKind::Label, QLatin1StringView("fraDifference"),
        {120, 240, 2055, 255}, {}, FontRole::Label, true, 7},
    // A frame like the others, although its name carries the window prefix.
    {QLatin1StringView("frmLastUpdated"), ControlKind::Frame, {},
        {120, 1320, 2175, 735}, WindowTexts::LastUpdated, FontRole::Window, false, 0},
    // Two lines high, for the long timestamp of the last successful sync.
    {QLatin1StringView("lblLastUpdated"), ControlKind::Label, QLatin1StringView("frmLastUpdated"),
        {120, 240, 1935, 495}, {}, FontRole::Label, true, 6},
    {QLatin1StringView("fraTimeZone"), ControlKind::Frame, {},
        {120, 0, 2175, 615}, WindowTexts::SystemTimeZone, FontRole::Window, false, 8},
    // One and a half lines high, so that a long zone name still shows its start.
    {QLatin1StringView("lblTimeZone"), ControlKind::Label, QLatin1StringView("fraTimeZone"),
        {120, 240, 1935, 375}, {}, FontRole::Label, true, 9},
}};
// clang-format on

// The divider between the two columns: one pixel wide at any resolution.
inline constexpr QLatin1StringView Line1Name{"Line1"};
inline constexpr int Line1X = 2400;
inline constexpr int Line1Top = 240;
inline constexpr int Line1Bottom = 1680;
inline constexpr int Line1Grey = 128;

inline constexpr int ClientWidthTwips = 4890;
inline constexpr int ClientHeightTwips = 2160;

inline constexpr QLatin1StringView WindowName{"frmMain"};
inline constexpr QLatin1StringView TimeTimerName{"tmrTime"};
inline constexpr QLatin1StringView UpdateTimerName{"tmrUpdate"};
inline constexpr int TimeTickMs = 1000;
inline constexpr int UpdateTickMs = 60000;

// The window's Arial and the labels' MS Sans Serif are rarely installed on Linux. Liberation
// Sans shares Arial's metrics, so the captions fit their controls as designed. It stands in for
// MS Sans Serif as well, whose widths are close to Arial's: in the wider DejaVu Sans the first
// line of the longest timestamp, "Wednesday September", fills lblLastUpdated to its last pixel.
// Without Liberation Sans the desktop's sans-serif face serves.
inline constexpr QLatin1StringView WindowFontFamily{"Liberation Sans"};
inline constexpr QLatin1StringView LabelFontFamily{"Liberation Sans"};
inline constexpr QLatin1StringView FallbackFontFamily{"sans-serif"};
inline constexpr double FontPointSize = 8.25;

inline constexpr double TwipsPerInch = 1440.0;
inline constexpr double FallbackDpi = 96.0;

// The menu items by name. The wiring reaches items only through these, so a misspelt name
// does not build.
namespace MenuNames {
inline constexpr QLatin1StringView mnuFile{"mnuFile"};
inline constexpr QLatin1StringView mnuOpenLog{"mnuOpenLog"};
inline constexpr QLatin1StringView mnuHistory{"mnuHistory"};
inline constexpr QLatin1StringView mnuBreak3{"mnuBreak3"};
inline constexpr QLatin1StringView mnuExit{"mnuExit"};
inline constexpr QLatin1StringView mnuTools{"mnuTools"};
inline constexpr QLatin1StringView mnuUpdate{"mnuUpdate"};
inline constexpr QLatin1StringView mnu1Hour{"mnu1Hour"};
inline constexpr QLatin1StringView mnu2Hour{"mnu2Hour"};
inline constexpr QLatin1StringView mnuLog{"mnuLog"};
// Not one of the original window's: the precise sync's command.
inline constexpr QLatin1StringView mnuPreciseSync{"mnuPreciseSync"};
inline constexpr QLatin1StringView mnuHelp{"mnuHelp"};
inline constexpr QLatin1StringView mnuAbout{"mnuAbout"};
inline constexpr QLatin1StringView mnuPopup{"mnuPopup"};
inline constexpr QLatin1StringView mnuOpen{"mnuOpen"};
inline constexpr QLatin1StringView mnuBreak2{"mnuBreak2"};
inline constexpr QLatin1StringView mnuSync{"mnuSync"};
inline constexpr QLatin1StringView mnuAutoUpdate{"mnuAutoUpdate"};
inline constexpr QLatin1StringView mnuHour{"mnuHour"};
inline constexpr QLatin1StringView mnuHour2{"mnuHour2"};
inline constexpr QLatin1StringView mnuBreak{"mnuBreak"};
inline constexpr QLatin1StringView mnuClose{"mnuClose"};
} // namespace MenuNames

enum class MenuKind { BarMenu, HiddenMenu, SubMenu, Item, CheckableItem, Separator };

struct MenuEntry {
    QLatin1StringView name;
    QLatin1StringView parent; // empty for the menus of the bar and the hidden tray menu
    MenuKind kind;
    QLatin1StringView caption; // empty for separators
};

inline constexpr QLatin1StringView TrayMenuName = MenuNames::mnuPopup;

// In the order in which the items appear in their menus.
// clang-format off
inline constexpr std::array<MenuEntry, 22> Menus{{
    {MenuNames::mnuFile, {}, MenuKind::BarMenu, WindowTexts::FileMenu},
    {MenuNames::mnuOpenLog, MenuNames::mnuFile, MenuKind::Item, WindowTexts::OpenLog},
    {MenuNames::mnuHistory, MenuNames::mnuFile, MenuKind::Item, WindowTexts::History},
    {MenuNames::mnuBreak3, MenuNames::mnuFile, MenuKind::Separator, {}},
    {MenuNames::mnuExit, MenuNames::mnuFile, MenuKind::Item, WindowTexts::Exit},
    {MenuNames::mnuTools, {}, MenuKind::BarMenu, WindowTexts::ToolsMenu},
    {MenuNames::mnuUpdate, MenuNames::mnuTools, MenuKind::SubMenu, WindowTexts::AutoUpdate},
    {MenuNames::mnu1Hour, MenuNames::mnuUpdate, MenuKind::CheckableItem, WindowTexts::OneHour},
    {MenuNames::mnu2Hour, MenuNames::mnuUpdate, MenuKind::CheckableItem, WindowTexts::TwoHours},
    {MenuNames::mnuLog, MenuNames::mnuTools, MenuKind::CheckableItem, WindowTexts::Logging},
    {MenuNames::mnuPreciseSync, MenuNames::mnuTools, MenuKind::Item, WindowTexts::PreciseSync},
    {MenuNames::mnuHelp, {}, MenuKind::BarMenu, WindowTexts::HelpMenu},
    {MenuNames::mnuAbout, MenuNames::mnuHelp, MenuKind::Item, WindowTexts::About},
    {TrayMenuName, {}, MenuKind::HiddenMenu, WindowTexts::TrayMenu},
    {MenuNames::mnuOpen, TrayMenuName, MenuKind::Item, WindowTexts::TrayOpen},
    {MenuNames::mnuBreak2, TrayMenuName, MenuKind::Separator, {}},
    {MenuNames::mnuSync, TrayMenuName, MenuKind::Item, WindowTexts::TraySync},
    {MenuNames::mnuAutoUpdate, TrayMenuName, MenuKind::SubMenu, WindowTexts::AutoUpdate},
    {MenuNames::mnuHour, MenuNames::mnuAutoUpdate, MenuKind::CheckableItem, WindowTexts::OneHour},
    {MenuNames::mnuHour2, MenuNames::mnuAutoUpdate, MenuKind::CheckableItem, WindowTexts::TwoHours},
    {MenuNames::mnuBreak, TrayMenuName, MenuKind::Separator, {}},
    {MenuNames::mnuClose, TrayMenuName, MenuKind::Item, WindowTexts::TrayClose},
}};
// clang-format on

// The screen's ratio: 15 twips a pixel at 96 dpi, 7.5 at 192 dpi. A screen that reports no
// usable resolution is taken as 96 dpi.
double twipsPerPixelAt(double logicalDpi);

// Rounds to the nearest pixel, halves away from zero. The whole layout is converted with the
// one ratio FrmMain::twipsPerPixel() reports, which is also the one to map pixels back to twips.
int twipsToPixels(int twips, double twipsPerPixel);

// Converts the edges rather than the size, so that controls that meet in twips still meet in
// pixels whatever the rounding does.
QRect toPixels(const TwipRect& twips, double twipsPerPixel);

QSize clientSizeInPixels(double twipsPerPixel);

// The pixels Line1 covers in the client area: one column, from its top end down to, but not
// including, its bottom end.
QRect line1InPixels(double twipsPerPixel);

} // namespace MainWindowLayout

} // namespace quellmoor::window
