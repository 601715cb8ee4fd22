#pragma once

#include <QLatin1StringView>

namespace quellmoor::window {

// Every fixed text the main window shows of its own. The Sync button's caption belongs to
// the sync, which changes it, so it lives in SyncTexts; the title of untitled message boxes is
// the application's, given by the program.
namespace WindowTexts {
inline constexpr QLatin1StringView SystemTimeZone{"System Time Zone"};
inline constexpr QLatin1StringView SystemTime{"System Time"};
inline constexpr QLatin1StringView LastUpdated{"Last Updated"};
inline constexpr QLatin1StringView TimeDifference{"Time Difference"};
inline constexpr QLatin1StringView Status{"Status"};
inline constexpr QLatin1StringView Quit{"Quit"};
// A field as a screen reader says it, its frame's title first; readings one after the other.
inline constexpr QLatin1StringView FieldReading{"%1: %2"};
inline constexpr QLatin1StringView ReadingsApart{". "};
// A check item's mark as a screen reader is told it after a click.
inline constexpr QLatin1StringView Checked{"checked"};
inline constexpr QLatin1StringView NotChecked{"not checked"};

inline constexpr QLatin1StringView FileMenu{"&File"};
inline constexpr QLatin1StringView OpenLog{"&Open Log"};
inline constexpr QLatin1StringView History{"&History..."};
inline constexpr QLatin1StringView Exit{"E&xit"};
inline constexpr QLatin1StringView ToolsMenu{"&Tools"};
// The Tools menu and the tray menu offer the same Auto-Update choice under the same words.
inline constexpr QLatin1StringView AutoUpdate{"Auto-Update"};
inline constexpr QLatin1StringView OneHour{"1 Hour"};
inline constexpr QLatin1StringView TwoHours{"2 Hours"};
inline constexpr QLatin1StringView Logging{"Logging"};
inline constexpr QLatin1StringView PreciseSync{"&Precise Sync"};
inline constexpr QLatin1StringView HelpMenu{"&Help"};
inline constexpr QLatin1StringView About{"&About"};

inline constexpr QLatin1StringView TrayMenu{"Popup"};
inline constexpr QLatin1StringView TrayOpen{"Open"};
inline constexpr QLatin1StringView TraySync{"Sync"};
inline constexpr QLatin1StringView TrayClose{"Close"};
} // namespace WindowTexts

// The History window's own texts; what the history comes to is in HistoryTexts.
namespace HistoryWindowTexts {
inline constexpr QLatin1StringView Caption{"Quellmoor History"};
inline constexpr QLatin1StringView TimeAxis{"Time of the sync (UTC)"};
inline constexpr QLatin1StringView OffsetAxis{"Offset found (s)"};
inline constexpr QLatin1StringView ClockSet{"set the clock"};
inline constexpr QLatin1StringView ReadOnly{"read the time, left the clock"};
inline constexpr QLatin1StringView Failed{"failed"};
inline constexpr QLatin1StringView Uncertainty{"uncertainty"};
// Beside the zero line: which way the offsets point.
inline constexpr QLatin1StringView Behind{"above 0: this clock was behind"};
inline constexpr QLatin1StringView NoLocation{
    "The history has no location, because start-up did not finish."};
inline constexpr QLatin1StringView ReadFrom{"Read from %1"};
// What a screen reader is told of the chart: its name, then what it shows.
inline constexpr QLatin1StringView ChartName{"Offsets found over time"};
// %1 syncs, %2 the first's time, %3 the last's.
inline constexpr QLatin1StringView ChartShows{"Chart of %1 syncs from %2 to %3 UTC."};
// %1 the one sync's time.
inline constexpr QLatin1StringView ChartShowsOne{"Chart of 1 sync at %1 UTC."};
// %1 and %2 are readings, each an OffsetAt.
inline constexpr QLatin1StringView HighestAndLowest{"Largest offsets: highest %1, lowest %2."};
inline constexpr QLatin1StringView OnlyOffset{"Offset found: %1."};
inline constexpr QLatin1StringView NoOffset{"No sync read the time."};
// %1 the signed seconds, %2 the sync's time.
inline constexpr QLatin1StringView OffsetAt{"%1 s at %2"};
inline constexpr QLatin1StringView FailedMarked{"%1 failed, marked with crosses."};
// While a long history is read.
inline constexpr QLatin1StringView Reading{"Reading the history %1 ..."};
inline constexpr QLatin1StringView DayFormat{"yyyy-MM-dd"};
inline constexpr QLatin1StringView HourFormat{"HH:mm"};
inline constexpr QLatin1StringView SecondFormat{"HH:mm:ss"};
} // namespace HistoryWindowTexts

#ifndef QUELLMOOR_REPORT_ADDRESS
#error "QUELLMOOR_REPORT_ADDRESS must name the address that reports go to"
#endif

// Every fixed text of the About window. The report address is chosen when the program is built.
namespace AboutTexts {
// Shown only until the load handler puts the main window's caption in its place.
inline constexpr QLatin1StringView CaptionAtCreation{"About Quellmoor"};
inline constexpr QLatin1StringView Frame1{"information..."};
inline constexpr QLatin1StringView Ok{"OK"};

// The About text is these three pieces in a row, shown as one paragraph.
inline constexpr QLatin1StringView Description{
    "Using all new API controls with the Microsoft Winsock control, this program allows for the "
    "syncing of system clocks with no other effort than pressing a simple button.  Please test "
    "for bugs and report to "};
inline constexpr QLatin1StringView ReportAddress{QUELLMOOR_REPORT_ADDRESS};
inline constexpr QLatin1StringView Farewell{"    Enjoy!"};
} // namespace AboutTexts

} // namespace quellmoor::window
