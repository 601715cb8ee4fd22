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

// The History window's own texts, word for word the Linux window's; what the history comes to
// is in log::HistoryTexts. The placeholders are %1, %2, %3, as base::fillPlaceholders fills.
namespace HistoryWindowTexts {
inline constexpr std::string_view Caption{"Quellmoor History"};
inline constexpr std::string_view TimeAxis{"Time of the sync (UTC)"};
inline constexpr std::string_view OffsetAxis{"Offset found (s)"};
inline constexpr std::string_view ClockSet{"set the clock"};
inline constexpr std::string_view ReadOnly{"read the time, left the clock"};
inline constexpr std::string_view Failed{"failed"};
inline constexpr std::string_view Uncertainty{"uncertainty"};
// Beside the zero line: which way the offsets point.
inline constexpr std::string_view Behind{"above 0: this clock was behind"};
inline constexpr std::string_view NoLocation{
    "The history has no location, because start-up did not finish."};
inline constexpr std::string_view ReadFrom{"Read from %1"};
// What a screen reader is told of the chart: its name, then what it shows.
inline constexpr std::string_view ChartName{"Offsets found over time"};
// %1 syncs, %2 the first's time, %3 the last's.
inline constexpr std::string_view ChartShows{"Chart of %1 syncs from %2 to %3 UTC."};
// %1 the one sync's time.
inline constexpr std::string_view ChartShowsOne{"Chart of 1 sync at %1 UTC."};
// %1 and %2 are readings, each an OffsetAt.
inline constexpr std::string_view HighestAndLowest{"Largest offsets: highest %1, lowest %2."};
inline constexpr std::string_view OnlyOffset{"Offset found: %1."};
inline constexpr std::string_view NoOffset{"No sync read the time."};
// %1 the signed seconds, %2 the sync's time.
inline constexpr std::string_view OffsetAt{"%1 s at %2"};
inline constexpr std::string_view FailedMarked{"%1 failed, marked with crosses."};
} // namespace HistoryWindowTexts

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
