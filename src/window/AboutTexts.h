#pragma once

#include <QLatin1StringView>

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
