#pragma once

#include <QLatin1StringView>

// Every fixed text the main window shows of its own. The Sync button's caption belongs to
// the sync, which changes it, so it lives in SyncTexts; the application's title lives in
// ApplicationTexts.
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
