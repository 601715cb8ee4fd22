#pragma once

#include "WindowTexts.h"
#include "sync/SyncTexts.h"

#include <array>
#include <optional>
#include <string_view>

namespace quellmoor::window_win32 {

// Where everything of the Win32 main window and About window sits, what it is called and what
// it reads at creation: the same tables as the Linux window's, in standard C++, so that the
// test driver reads the same names the window is built from. Positions are in twips (1/1440
// inch) from the top-left corner of the container: the client area below the menu bar, or the
// frame for a label inside one.
namespace WindowLayout {

enum class ControlKind { Frame, Label, CommandButton };
enum class FontRole { Window, Label };

struct TwipRect {
    int left;
    int top;
    int width;
    int height;
};

struct PixelRect {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const PixelRect&) const = default;
};

struct Control {
    std::string_view name;
    ControlKind kind;
    std::string_view container; // empty: the client area
    TwipRect twips;
    std::string_view caption;
    FontRole font;
    bool centred;
    int tabIndex;
};

// Parents come before their children.
// clang-format off
inline constexpr std::array<Control, 12> Controls{{
    {"fraTime", ControlKind::Frame, {}, {120, 720, 2175, 495}, WindowTexts::SystemTime,
        FontRole::Window, false, 10},
    {"lblTime", ControlKind::Label, "fraTime", {120, 240, 1935, 255}, {}, FontRole::Label, true, 11},
    {"cmdQuit", ControlKind::CommandButton, {}, {2760, 1680, 1815, 255}, WindowTexts::Quit,
        FontRole::Window, false, 4},
    {"cmdSync", ControlKind::CommandButton, {}, {2760, 1320, 1815, 255}, sync::SyncTexts::SyncCaption,
        FontRole::Window, false, 3},
    {"fraStatus", ControlKind::Frame, {}, {2520, 600, 2295, 495}, WindowTexts::Status,
        FontRole::Window, false, 2},
    {"lblStatus", ControlKind::Label, "fraStatus", {120, 240, 2055, 255}, {}, FontRole::Label, true, 5},
    {"fraDifference", ControlKind::Frame, {}, {2520, 0, 2295, 495}, WindowTexts::TimeDifference,
        FontRole::Window, false, 1},
    {"lblDifference", ControlKind::Label, "fraDifference", {120, 240, 2055, 255}, {},
        FontRole::Label, true, 7},
    // A frame like the others, although its name carries the window prefix.
    {"frmLastUpdated", ControlKind::Frame, {}, {120, 1320, 2175, 735}, WindowTexts::LastUpdated,
        FontRole::Window, false, 0},
    // Two lines high, for the long timestamp of the last successful sync.
    {"lblLastUpdated", ControlKind::Label, "frmLastUpdated", {120, 240, 1935, 495}, {},
        FontRole::Label, true, 6},
    {"fraTimeZone", ControlKind::Frame, {}, {120, 0, 2175, 615}, WindowTexts::SystemTimeZone,
        FontRole::Window, false, 8},
    // One and a half lines high, so that a long zone name still shows its start.
    {"lblTimeZone", ControlKind::Label, "fraTimeZone", {120, 240, 1935, 375}, {}, FontRole::Label,
        true, 9},
}};
// clang-format on

// The label behind each display field, in the order of ui::DisplayFields::Field.
inline constexpr std::array<std::string_view, 5> LabelOfField{"lblTimeZone", "lblTime", "lblStatus",
                                                              "lblDifference", "lblLastUpdated"};

// The divider between the two columns: one pixel wide at any resolution.
inline constexpr int Line1X = 2400;
inline constexpr int Line1Top = 240;
inline constexpr int Line1Bottom = 1680;
inline constexpr int Line1Grey = 128;

inline constexpr int ClientWidthTwips = 4890;
inline constexpr int ClientHeightTwips = 2160;

inline constexpr int TimeTickMs = 1000;
inline constexpr int UpdateTickMs = 60000;

// Windows has both faces; elsewhere its font mapper finds the nearest.
inline constexpr std::wstring_view WindowFontFace{L"Arial"};
inline constexpr std::wstring_view LabelFontFace{L"MS Sans Serif"};
// In hundredths of a point, so that the size stays a whole number.
inline constexpr int FontCentipoints = 825;

inline constexpr int TwipsPerInch = 1440;
inline constexpr int FallbackDpi = 96;

// The menu items, by the names of the layout. Everything the window reports of its menus
// names one of these.
enum class MenuItem {
    mnuFile,
    mnuOpenLog,
    mnuHistory,
    mnuBreak3,
    mnuExit,
    mnuTools,
    mnuUpdate,
    mnu1Hour,
    mnu2Hour,
    mnuLog,
    mnuPreciseSync,
    mnuHelp,
    mnuAbout,
    mnuPopup,
    mnuOpen,
    mnuBreak2,
    mnuSync,
    mnuAutoUpdate,
    mnuHour,
    mnuHour2,
    mnuBreak,
    mnuClose,
};

enum class MenuKind { BarMenu, HiddenMenu, SubMenu, Item, CheckableItem, Separator };

struct MenuEntry {
    MenuItem item;
    std::string_view name;
    std::optional<MenuItem> parent; // none for the menus of the bar and the hidden tray menu
    MenuKind kind;
    std::string_view caption; // empty for separators
};

// In the order in which the items appear in their menus.
// clang-format off
inline constexpr std::array<MenuEntry, 22> Menus{{
    {MenuItem::mnuFile, "mnuFile", {}, MenuKind::BarMenu, WindowTexts::FileMenu},
    {MenuItem::mnuOpenLog, "mnuOpenLog", MenuItem::mnuFile, MenuKind::Item, WindowTexts::OpenLog},
    {MenuItem::mnuHistory, "mnuHistory", MenuItem::mnuFile, MenuKind::Item, WindowTexts::History},
    {MenuItem::mnuBreak3, "mnuBreak3", MenuItem::mnuFile, MenuKind::Separator, {}},
    {MenuItem::mnuExit, "mnuExit", MenuItem::mnuFile, MenuKind::Item, WindowTexts::Exit},
    {MenuItem::mnuTools, "mnuTools", {}, MenuKind::BarMenu, WindowTexts::ToolsMenu},
    {MenuItem::mnuUpdate, "mnuUpdate", MenuItem::mnuTools, MenuKind::SubMenu, WindowTexts::AutoUpdate},
    {MenuItem::mnu1Hour, "mnu1Hour", MenuItem::mnuUpdate, MenuKind::CheckableItem, WindowTexts::OneHour},
    {MenuItem::mnu2Hour, "mnu2Hour", MenuItem::mnuUpdate, MenuKind::CheckableItem, WindowTexts::TwoHours},
    {MenuItem::mnuLog, "mnuLog", MenuItem::mnuTools, MenuKind::CheckableItem, WindowTexts::Logging},
    {MenuItem::mnuPreciseSync, "mnuPreciseSync", MenuItem::mnuTools, MenuKind::Item, WindowTexts::PreciseSync},
    {MenuItem::mnuHelp, "mnuHelp", {}, MenuKind::BarMenu, WindowTexts::HelpMenu},
    {MenuItem::mnuAbout, "mnuAbout", MenuItem::mnuHelp, MenuKind::Item, WindowTexts::About},
    {MenuItem::mnuPopup, "mnuPopup", {}, MenuKind::HiddenMenu, WindowTexts::TrayMenu},
    {MenuItem::mnuOpen, "mnuOpen", MenuItem::mnuPopup, MenuKind::Item, WindowTexts::TrayOpen},
    {MenuItem::mnuBreak2, "mnuBreak2", MenuItem::mnuPopup, MenuKind::Separator, {}},
    {MenuItem::mnuSync, "mnuSync", MenuItem::mnuPopup, MenuKind::Item, WindowTexts::TraySync},
    {MenuItem::mnuAutoUpdate, "mnuAutoUpdate", MenuItem::mnuPopup, MenuKind::SubMenu, WindowTexts::AutoUpdate},
    {MenuItem::mnuHour, "mnuHour", MenuItem::mnuAutoUpdate, MenuKind::CheckableItem, WindowTexts::OneHour},
    {MenuItem::mnuHour2, "mnuHour2", MenuItem::mnuAutoUpdate, MenuKind::CheckableItem, WindowTexts::TwoHours},
    {MenuItem::mnuBreak, "mnuBreak", MenuItem::mnuPopup, MenuKind::Separator, {}},
    {MenuItem::mnuClose, "mnuClose", MenuItem::mnuPopup, MenuKind::Item, WindowTexts::TrayClose},
}};
// clang-format on

constexpr bool menusInItemOrder() {
    for (std::size_t index = 0; index < Menus.size(); ++index) {
        if (static_cast<std::size_t>(Menus[index].item) != index)
            return false;
    }
    return true;
}
static_assert(menusInItemOrder(), "an item's entry is found by its number");

constexpr const MenuEntry& menuEntry(MenuItem item) {
    return Menus[static_cast<std::size_t>(item)];
}

// Rounds to the nearest pixel, halves away from zero; a display that reports no usable
// resolution is taken as 96 dpi.
int twipsToPixels(int twips, int dpi);

// Converts the edges rather than the size, so that controls that meet in twips still meet in
// pixels whatever the rounding does.
PixelRect toPixels(const TwipRect& twips, int dpi);

// A label's place in the client area: its frame's corner plus its own offset.
TwipRect inClientArea(const Control& control);

// The pixels Line1 covers in the client area: one column, from its top end down to, but not
// including, its bottom end.
PixelRect line1InPixels(int dpi);

// The font's height for the window system: negative, the character height without the leading.
int fontHeightInPixels(int dpi);

// The About window.
namespace About {
inline constexpr int ClientWidthTwips = 4260;
inline constexpr int ClientHeightTwips = 2880;
// The client area's top-left corner, from the top-left corner of the screen.
inline constexpr int FirstLeftTwips = 7725;
inline constexpr int FirstTopTwips = 5790;
// Frame1 and cmdOK are placed in the client area, the two labels in Frame1.
inline constexpr TwipRect Frame1Twips{120, 120, 3975, 2175};
inline constexpr TwipRect Label1Twips{240, 240, 3375, 375};
inline constexpr TwipRect Label3Twips{120, 600, 3735, 1335};
inline constexpr TwipRect OkTwips{2760, 2400, 1260, 345};

// Where the window's outer rectangle goes so that it lies within the usable part of the
// screen, moved from where it is wanted just as far as that takes. A window larger than the
// usable part keeps its title bar and left edge on it.
PixelRect keptWithin(const PixelRect& wanted, const PixelRect& available);
} // namespace About

} // namespace WindowLayout

} // namespace quellmoor::window_win32
