#pragma once

#include <string_view>

namespace quellmoor::window_win32 {

// Every fixed text the Win32 windows show of their own, in UTF-8, the same words as the Linux
// window's. Each reaches the screen through base::tr. The Sync button's caption belongs to the
// sync, which changes it, so it lives in SyncTexts.
namespace WindowTexts {
inline constexpr std::string_view SystemTimeZone{"System Time Zone"};
inline constexpr std::string_view SystemTime{"System Time"};
inline constexpr std::string_view LastUpdated{"Last Updated"};
inline constexpr std::string_view TimeDifference{"Time Difference"};
inline constexpr std::string_view Status{"Status"};
inline constexpr std::string_view Quit{"Quit"};

inline constexpr std::string_view FileMenu{"&File"};
inline constexpr std::string_view OpenLog{"&Open Log"};
inline constexpr std::string_view History{"&History..."};
inline constexpr std::string_view Exit{"E&xit"};
inline constexpr std::string_view ToolsMenu{"&Tools"};
// The Tools menu and the tray menu offer the same Auto-Update choice under the same words.
inline constexpr std::string_view AutoUpdate{"Auto-Update"};
inline constexpr std::string_view OneHour{"1 Hour"};
inline constexpr std::string_view TwoHours{"2 Hours"};
inline constexpr std::string_view Logging{"Logging"};
inline constexpr std::string_view PreciseSync{"&Precise Sync"};
inline constexpr std::string_view HelpMenu{"&Help"};
inline constexpr std::string_view About{"&About"};

inline constexpr std::string_view TrayMenu{"Popup"};
inline constexpr std::string_view TrayOpen{"Open"};
inline constexpr std::string_view TraySync{"Sync"};
inline constexpr std::string_view TrayClose{"Close"};
} // namespace WindowTexts

#ifndef QUELLMOOR_REPORT_ADDRESS
#error "QUELLMOOR_REPORT_ADDRESS must name the address that reports go to"
#endif

// Every fixed text of the About window. The report address is chosen when the program is built.
namespace AboutTexts {
// Shown only until the load handler puts the main window's caption in its place.
inline constexpr std::string_view CaptionAtCreation{"About Quellmoor"};
inline constexpr std::string_view Frame1{"information..."};
inline constexpr std::string_view Ok{"OK"};

// The About text is these three pieces in a row, shown as one paragraph.
inline constexpr std::string_view Description{
    "Using all new API controls with the Microsoft Winsock control, this program allows for the "
    "syncing of system clocks with no other effort than pressing a simple button.  Please test "
    "for bugs and report to "};
inline constexpr std::string_view ReportAddress{QUELLMOOR_REPORT_ADDRESS};
inline constexpr std::string_view Farewell{"    Enjoy!"};
} // namespace AboutTexts

} // namespace quellmoor::window_win32
