#pragma once

#include "HistoryLayout.h"

#include "base/Signal.h"
#include "log/HistorySummary.h"
#include "log/SyncRecord.h"

#include <windows.h>

#include <string>
#include <vector>

namespace quellmoor::window_win32 {

class Win32MainWindow;

// The History window: the offsets the syncs found as a chart drawn with GDI, the clock's drift
// and what the history holds as static controls, which a screen reader and a test driver read.
// It belongs to the main window but does not block it; Esc or the close box closes it. It
// decides nothing: whoever opens it has read the history.
class Win32HistoryWindow {
public:
    explicit Win32HistoryWindow(Win32MainWindow& mainWindow) : main_(mainWindow) {}
    Win32HistoryWindow(const Win32HistoryWindow&) = delete;
    Win32HistoryWindow& operator=(const Win32HistoryWindow&) = delete;
    ~Win32HistoryWindow();

    // Shows what the history at path holds beside the main window, opening the window if it is
    // closed and bringing it forward with the new contents if it is open. A summary with a
    // problem shows the problem in the chart's place.
    void showHistory(const std::vector<log::SyncRecord>& records,
                     const log::HistorySummary& summary, const std::string& path);
    // What the chart shows when the history has no place at all.
    void showNoLocation();
    void close();
    bool isOpen() const { return hwnd_ != nullptr; }
    HWND hwnd() const { return hwnd_; }

    // The chart as it is drawn at that size, for a picture of it.
    void paintChart(HDC dc, HistoryLayout::Size size) const;

    // The window has closed.
    base::Signal<> closed;

    static constexpr const wchar_t* ClassName = L"QuellmoorHistoryWindow";
    static constexpr const wchar_t* ChartClassName = L"QuellmoorHistoryChart";
    // The controls' numbers, which a test driver reads; the chart's text is what it shows.
    static constexpr int ChartId = 201;
    static constexpr int DriftId = 202;
    static constexpr int DetailsId = 203;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK chartProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void open();
    void present();
    void arrange();
    int labelHeight(HWND label, int width) const;
    HistoryLayout::Size preferredClient() const;
    void placeBesideMain();
    void makeFonts();
    void freeFonts();

    Win32MainWindow& main_;
    HWND hwnd_ = nullptr;
    HWND chart_ = nullptr;
    HWND drift_ = nullptr;
    HWND details_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HFONT uprightFont_ = nullptr;
    std::vector<HistoryLayout::Mark> marks_;
    std::string message_;
    std::string driftText_;
    std::string detailsText_;
};

} // namespace quellmoor::window_win32
