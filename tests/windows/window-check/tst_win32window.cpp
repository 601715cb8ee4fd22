// The Win32 window through its seams, in this process: texts in and out in UTF-8, the check
// marks, the events its messages become, and the tray icon's reading of the shell's callbacks.
#include "window-win32/Utf16.h"
#include "window-win32/Win32HistoryWindow.h"
#include "window-win32/Win32MainWindow.h"
#include "window-win32/Win32MessageBox.h"
#include "window-win32/Win32TrayIcon.h"

#include <commctrl.h>

#include <cstdlib>
#include <doctest/doctest.h>
#include <optional>
#include <string>
#include <vector>

using namespace quellmoor;
using namespace quellmoor::window_win32;
using Field = ui::DisplayFields::Field;
using MenuItem = WindowLayout::MenuItem;
using Activation = ui::TrayIcon::Activation;

namespace {

// Beyond Latin-1 and beyond the 16-bit characters, and an ampersand a label must keep.
const std::string Utf8Text = "Mitteleurop\xC3\xA4ische Zeit & \xE6\x99\x82 \xF0\x9F\x95\x90";

constexpr Field AllFields[] = {Field::TimeZone, Field::Time, Field::Status, Field::Difference,
                               Field::LastUpdated};

// Gives the position in Controls, from which controlOf derives the control's number. FAIL ends the
// test case by throwing, so the return after it only satisfies the compiler.
std::size_t indexOf(std::string_view name) {
    for (std::size_t index = 0; index < WindowLayout::Controls.size(); ++index) {
        if (WindowLayout::Controls[index].name == name)
            return index;
    }
    FAIL("no control " << std::string(name));
    return 0;
}

// Reaches the real child window behind a layout name, so that the tests can compare what Windows
// holds with what the seam reports.
HWND controlOf(const Win32MainWindow& window, std::string_view name) {
    return GetDlgItem(window.hwnd(), int(controlId(indexOf(name))));
}

// Cuts off after 255 characters, which is enough for captions and labels; utf8TextOf below takes
// text of any length.
std::wstring windowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

} // namespace

TEST_CASE("UTF-8 and UTF-16 cross over unchanged, and what is no UTF-8 becomes U+FFFD") {
    const std::wstring wide = toUtf16(Utf8Text);
    // Counted in UTF-16 units: 17 for the first word, 4 for "Zeit", 1 each for the ampersand and
    // the CJK character, 2 for the clock face and 4 for the spaces make 29.
    CHECK(wide.size() == 29); // the clock face takes two units
    CHECK(wide.substr(0, 11) == L"Mitteleurop");
    CHECK(wide[11] == L'\x00E4');
    CHECK(toUtf8(wide) == Utf8Text);
    CHECK(toUtf16("").empty());
    CHECK(toUtf8(L"").empty());
    // The byte FF never occurs in UTF-8, and it alone is replaced while its neighbours stay. The
    // literals are split because a \x escape takes in every hex digit that follows, so the "b"
    // would become part of the number.
    CHECK(toUtf16("a\xFF"
                  "b") == L"a\xFFFD"
                          L"b");
}

TEST_CASE("the five fields and Sync's caption read back what was written, in UTF-8") {
    Win32MainWindow window(GetModuleHandleW(nullptr));
    for (const Field field : AllFields)
        CHECK(window.text(field).empty());
    CHECK(window.syncCaption() == "Sync");
    for (const Field field : AllFields) {
        CAPTURE(int(field));
        // The field's number is added so that the five texts differ; otherwise a text written to
        // the wrong label could go unnoticed.
        const std::string text = Utf8Text + " " + std::to_string(int(field));
        window.setText(field, text);
        CHECK(window.text(field) == text);
        // Each field is the label of the layout, and only that one.
        const std::string_view label = WindowLayout::LabelOfField[std::size_t(field)];
        CHECK(toUtf8(windowText(controlOf(window, label))) == text);
    }
    // Checked through the seam and on the button itself, since a caption merely remembered by the
    // window object would pass the first check alone.
    window.setSyncCaption("Cancel");
    CHECK(window.syncCaption() == "Cancel");
    CHECK(windowText(controlOf(window, "cmdSync")) == L"Cancel");
    window.setCaption(Utf8Text);
    CHECK(window.caption() == Utf8Text);
}

TEST_CASE("the frames and buttons carry the layout's captions, the labels show '&' as it is") {
    Win32MainWindow window(GetModuleHandleW(nullptr));
    // Nothing has been written to the window yet, so each control must still carry the caption
    // given by the layout, which is empty for the labels of the five fields.
    for (const auto& control : WindowLayout::Controls) {
        CAPTURE(std::string(control.name));
        CHECK(toUtf8(windowText(controlOf(window, control.name))) == control.caption);
    }
    const HWND label = controlOf(window, "lblStatus");
    // Without SS_NOPREFIX a static control takes '&' as the mark of an access key: it would
    // underline the next character and not draw the ampersand. Reading the text back would not
    // show this, so the style is checked.
    CHECK((GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX) != 0);
    // The Tab key should stop at a button but pass over a frame, which only groups other controls.
    CHECK((GetWindowLongW(controlOf(window, "cmdSync"), GWL_STYLE) & WS_TABSTOP) != 0);
    CHECK((GetWindowLongW(controlOf(window, "fraStatus"), GWL_STYLE) & WS_TABSTOP) == 0);
}

TEST_CASE("check marks change only when the program sets them") {
    Win32MainWindow window(GetModuleHandleW(nullptr));
    const MenuItem checkable[] = {MenuItem::mnu1Hour, MenuItem::mnu2Hour, MenuItem::mnuLog,
                                  MenuItem::mnuHour, MenuItem::mnuHour2};
    for (const MenuItem item : checkable)
        CHECK_FALSE(window.checkMark(item).isChecked());
    std::vector<MenuItem> chosen;
    auto subscription = window.menuChosen.connect([&](MenuItem item) { chosen.push_back(item); });
    for (const MenuItem item : checkable) {
        CAPTURE(int(item));
        // This is the form of a menu command: the item's number in the low word, 0 in the high
        // word and no control handle. SendMessageW returns only after the window has handled it,
        // so the checks can follow at once.
        SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(menuId(item), 0), 0);
        // Choosing an item only reports the choice; Windows does not turn the mark by itself, and
        // the window must not either.
        CHECK_FALSE(window.checkMark(item).isChecked());
        window.checkMark(item).setChecked(true);
        CHECK(window.checkMark(item).isChecked());
        // The twin in the other menu is another item with a mark of its own.
        for (const MenuItem other : checkable) {
            // The marks are set one after another, so those of lower items are on and those of
            // higher ones still off. At mnuLog, mnu1Hour and mnu2Hour are checked while mnuHour
            // and mnuHour2 are not. This needs the list to follow the order of the enumerators.
            if (other != item)
                CHECK(window.checkMark(other).isChecked() == (int(other) < int(item)));
        }
    }
    // One event for each message sent and no more, which also shows that setChecked raises no
    // menuChosen of its own.
    CHECK(chosen == std::vector<MenuItem>(std::begin(checkable), std::end(checkable)));
    window.checkMark(MenuItem::mnuLog).setChecked(false);
    CHECK_FALSE(window.checkMark(MenuItem::mnuLog).isChecked());
}

TEST_CASE("messages become the window's events, and only the commands among them") {
    Win32MainWindow window(GetModuleHandleW(nullptr));
    std::vector<std::string> events;
    base::Subscriptions subscriptions;
    subscriptions += window.syncClicked.connect([&] { events.push_back("sync"); });
    subscriptions += window.quitClicked.connect([&] { events.push_back("quit"); });
    subscriptions += window.menuChosen.connect(
        [&](MenuItem item) { events.push_back(std::string(WindowLayout::menuEntry(item).name)); });
    subscriptions += window.closeRequested.connect([&] { events.push_back("close"); });
    // Sends what a button sends its parent: number and notice code packed into one parameter, the
    // button's handle in the other. Unlike in a menu command, the last parameter is not 0.
    const auto click = [&](std::string_view name) {
        const HWND button = controlOf(window, name);
        SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     LPARAM(button));
    };
    const auto choose = [&](MenuItem item) {
        SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(menuId(item), 0), 0);
    };
    click("cmdSync");
    click("cmdQuit");
    // A button's other notices are no clicks.
    const HWND sync = controlOf(window, "cmdSync");
    // Same button and same number as a click; only the notice code in the high word differs, so a
    // window that looked at the number alone would report a second "sync".
    SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(sync), BN_SETFOCUS),
                 LPARAM(sync));
    // Menus that hold others and separators are no commands; nor are numbers of no item.
    choose(MenuItem::mnuTools);
    choose(MenuItem::mnuBreak2);
    SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(menuId(MenuItem::mnuClose) + 1, 0), 0);
    choose(MenuItem::mnuAbout);
    choose(MenuItem::mnuSync);
    // By the time this returns, closeRequested has been raised and the window destroyed, as the
    // next two checks show.
    SendMessageW(window.hwnd(), WM_CLOSE, 0, 0);
    // Ten messages went in and five events came out, in the order sent. "quit" does not end the
    // window by itself: the messages after it are still answered, and closing is left to whoever
    // is connected.
    CHECK(events == std::vector<std::string>{"sync", "quit", "mnuAbout", "mnuSync", "close"});
    CHECK_FALSE(IsWindow(window.hwnd()));
    // The window has gone; its loop would end at once.
    MSG message;
    // PM_REMOVE also takes the quit message out of the thread's queue, where it would otherwise be
    // left for the test cases that run after this one in the same thread.
    CHECK(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_CASE("a hidden window set to normal stays hidden and reads normal") {
    Win32MainWindow window(GetModuleHandleW(nullptr));
    int minimised = 0;
    auto subscription = window.windowMinimised.connect([&] { ++minimised; });
    window.showFirstTime();
    CHECK(window.windowState() == ui::TrayWindow::State::Normal);
    // The event is raised before setWindowState returns; no messages are pumped in between.
    window.setWindowState(ui::TrayWindow::State::Minimised);
    CHECK(minimised == 1);
    CHECK(window.windowState() == ui::TrayWindow::State::Minimised);
    window.hide();
    // This is the step on which hiding in the tray depends. Restoring a window in the ordinary
    // Win32 way also shows it, so a hidden one has to change its state without appearing.
    window.setWindowState(ui::TrayWindow::State::Normal);
    CHECK_FALSE(IsWindowVisible(window.hwnd()));
    CHECK(window.windowState() == ui::TrayWindow::State::Normal);
    window.show();
    CHECK(IsWindowVisible(window.hwnd()));
    CHECK_FALSE(IsIconic(window.hwnd()));
    // The count goes up a second time, so the return to normal was real: a window that still took
    // itself for minimised would have had no change to report.
    window.setWindowState(ui::TrayWindow::State::Minimised);
    CHECK(minimised == 2);
}

TEST_CASE("the window's icon is the clock at the small size of its resolution") {
    Win32MainWindow window(GetModuleHandleW(nullptr));
    const std::any icon = window.icon();
    // The icon travels as std::any. The cast by pointer gives null if something other than an
    // HICON is inside, so the first REQUIRE checks the type and the second that the handle itself
    // is not null.
    const HICON* handle = std::any_cast<HICON>(&icon);
    REQUIRE(handle);
    REQUIRE(*handle);
    ICONINFO info{};
    // GetIconInfo makes new copies of the colour and mask bitmaps, which belong to the caller;
    // hence the two DeleteObject calls below. The icon itself stays with the window.
    REQUIRE(GetIconInfo(*handle, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    // Measured at the window's own resolution, since the plain system metric may belong to another
    // one on a screen with different scaling.
    CHECK(bitmap.bmWidth == GetSystemMetricsForDpi(SM_CXSMICON, window.dpi()));
    CHECK(bitmap.bmHeight == bitmap.bmWidth);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    CHECK(window.largeIcon() != window.smallIcon());
}

TEST_CASE("the shell's mouse messages become the tray's activations") {
    struct Row {
        UINT message;
        Activation activation;
    };
    // The primary action comes with the left button going down, the menu with the right button
    // coming up; the other half of each click must be Other, or one click would act twice. A
    // double click also begins with an ordinary button-down, so Primary comes before DoubleClick.
    const Row rows[] = {
        {WM_LBUTTONDOWN, Activation::Primary},       {WM_RBUTTONUP, Activation::MenuRequested},
        {WM_LBUTTONDBLCLK, Activation::DoubleClick}, {WM_MBUTTONUP, Activation::MiddleClick},
        {WM_LBUTTONUP, Activation::Other},           {WM_RBUTTONDOWN, Activation::Other},
        {WM_MOUSEMOVE, Activation::Other},
    };
    for (const Row& row : rows) {
        CAPTURE(row.message);
        CHECK(Win32TrayIcon::activationOf(row.message) == row.activation);
    }
}

TEST_CASE("message boxes: OK alone, the icon asked for, system-modal when asked") {
    using Icon = ui::MessageBox::Icon;
    // MB_OK and MB_APPLMODAL are both 0, so a plain box must have no style bits at all; they are
    // written out to say what is meant.
    CHECK(Win32MessageBox::styleFor(Icon::None, false) == (MB_OK | MB_APPLMODAL));
    CHECK(Win32MessageBox::styleFor(Icon::None, true) == (MB_OK | MB_SYSTEMMODAL));
    CHECK(Win32MessageBox::styleFor(Icon::Warning, false) ==
          (MB_OK | MB_APPLMODAL | MB_ICONWARNING));
    CHECK(Win32MessageBox::styleFor(Icon::Critical, true) ==
          (MB_OK | MB_SYSTEMMODAL | MB_ICONERROR));
}

// Wine makes every program aware of each monitor's resolution, whatever its manifest says, so
// only the manifest's other request shows here.
TEST_CASE("the manifest is in force: the controls are Common Controls 6") {
    Win32MainWindow window(GetModuleHandleW(nullptr));
    // Only the buttons of Common Controls 6 know their ideal size.
    SIZE ideal{};
    // The size is zero on the way in because a nonzero width would ask for the height that suits
    // that width. Older buttons do not know the message and do not answer TRUE.
    CHECK(SendMessageW(controlOf(window, "cmdSync"), BCM_GETIDEALSIZE, 0, LPARAM(&ideal)) == TRUE);
    CHECK(ideal.cx > 0);
}

namespace {

constexpr std::int64_t March2At8 = 1772438400000; // 2026-03-02 08:00:00 UTC

// A small fixed history: three readings, the middle one without setting the clock, and a
// failure that read no time between them.
std::vector<log::SyncRecord> fixedHistory() {
    const auto record = [](std::int64_t hours, log::SyncOutcome outcome,
                           std::optional<std::int64_t> offsetMs, bool clockSet) {
        log::SyncRecord sync;
        sync.utc = base::UtcTime(std::chrono::milliseconds(March2At8 + hours * 3600000));
        sync.server = "time.example.org";
        sync.outcome = outcome;
        sync.offsetMs = offsetMs;
        sync.uncertaintyMs = offsetMs ? 60 : 0;
        sync.clockSet = clockSet;
        return sync;
    };
    return {record(0, log::SyncOutcome::Completed, 1500, true),
            record(2, log::SyncOutcome::Queried, 400, false),
            record(3, log::SyncOutcome::TimedOut, std::nullopt, false),
            record(5, log::SyncOutcome::Completed, -250, true)};
}

std::string utf8TextOf(HWND window) {
    // One unit more than the length makes room for the terminating zero that GetWindowTextW
    // writes; the resize afterwards drops it, so an empty text gives an empty string.
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    GetWindowTextW(window, text.data(), int(text.size()));
    text.resize(text.size() - 1);
    return toUtf8(text);
}

// Handles what is waiting in the queue and returns once it is empty, without blocking. The tests
// run no message loop, so posted and paint messages are handled only when this is called.
void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The result is in screen coordinates for child controls and top-level windows alike, so their
// frames can be compared directly.
RECT frameOf(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame;
}

} // namespace

TEST_CASE("the History window shows the summary, the drift and the chart in words") {
    Win32MainWindow main(GetModuleHandleW(nullptr));
    main.showFirstTime();
    const std::vector<log::SyncRecord> records = fixedHistory();
    log::HistoryReading reading;
    reading.found = log::HistoryReading::Found::Read;
    reading.records = records;
    const log::HistorySummary summary = log::HistorySummary::of(reading, "C:\\history.jsonl");
    // Both lines are indexed below, so the test has to stop here if there are not exactly two.
    REQUIRE(summary.lines.size() == 2);
    Win32HistoryWindow history(main);
    int closings = 0;
    base::Subscriptions subscriptions;
    subscriptions += history.closed.connect([&] { ++closings; });
    history.showHistory(records, summary, "C:\\history.jsonl");
    pumpMessages();
    REQUIRE(history.isOpen());
    CHECK(IsWindowVisible(history.hwnd()));
    // An owned window stays above its owner and is hidden when the owner is minimised, without
    // being a child confined to its client area.
    CHECK(GetWindow(history.hwnd(), GW_OWNER) == main.hwnd());
    CHECK(utf8TextOf(history.hwnd()) == "Quellmoor History");

    const HWND chart = GetDlgItem(history.hwnd(), Win32HistoryWindow::ChartId);
    const HWND drift = GetDlgItem(history.hwnd(), Win32HistoryWindow::DriftId);
    const HWND details = GetDlgItem(history.hwnd(), Win32HistoryWindow::DetailsId);
    std::vector<HistoryLayout::Mark> marks;
    for (const log::SyncRecord& record : records)
        marks.push_back(HistoryLayout::Mark::of(record));
    // The expected words come from the layout's own description of the same records. The literal
    // start on the next line pins them down, since a mistake inside describeChart would pass a
    // comparison with itself.
    CHECK(utf8TextOf(chart) == HistoryLayout::describeChart(marks));
    CHECK(utf8TextOf(chart).starts_with("Chart of 4 syncs from 2026-03-02 08:00 to"));
    CHECK(utf8TextOf(drift) == summary.lines[1]);
    CHECK(utf8TextOf(details) == summary.lines[0] + "\nRead from C:\\history.jsonl");
    // The chart above the drift, the drift above the details, each as tall as its lines.
    const RECT chartFrame = frameOf(chart), driftFrame = frameOf(drift),
               detailsFrame = frameOf(details);
    CHECK(chartFrame.bottom <= driftFrame.top);
    CHECK(driftFrame.bottom - driftFrame.top > 0);
    CHECK(driftFrame.bottom <= detailsFrame.top);
    // The drift holds one line of the summary, the details hold another and the path below it, so
    // the details must come out taller.
    CHECK(detailsFrame.bottom - detailsFrame.top > driftFrame.bottom - driftFrame.top);
    // Standard controls, which a screen reader reads as they are.
    wchar_t kind[32] = {};
    GetClassNameW(drift, kind, 32);
    CHECK(std::wstring(kind) == L"Static");

    // Beside the main window on its screen, where there is room.
    RECT mainFrame = frameOf(main.hwnd()), historyFrame = frameOf(history.hwnd()), overlap{};
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main.hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    // Works out the expected place again from the real frames. The layout takes position and size
    // where Win32 gives edges, hence the subtractions, and the work area leaves out the taskbar.
    const WindowLayout::PixelRect placed = HistoryLayout::placeBeside(
        {mainFrame.left, mainFrame.top, mainFrame.right - mainFrame.left,
         mainFrame.bottom - mainFrame.top},
        {historyFrame.right - historyFrame.left, historyFrame.bottom - historyFrame.top}, {1, 1},
        {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right - monitor.rcWork.left,
         monitor.rcWork.bottom - monitor.rcWork.top});
    // The window manager may shift a frame by a pixel as it decorates it.
    CHECK(std::abs(placed.left - historyFrame.left) <= 1);
    CHECK(std::abs(placed.top - historyFrame.top) <= 1);
    // IntersectRect returns zero when the frames share no area, so this holds only on a screen
    // with room for both windows side by side.
    CHECK_FALSE(IntersectRect(&overlap, &mainFrame, &historyFrame));

    // Shown again, it stays one window and takes the new contents.
    const HWND first = history.hwnd();
    history.showNoLocation();
    CHECK(history.hwnd() == first);
    // The chart handle taken earlier still works: the controls are filled anew, not rebuilt. The
    // notice takes the chart's place, and the drift, with nothing to say, is hidden.
    CHECK(utf8TextOf(chart) == "The history has no location, because start-up did not finish.");
    CHECK_FALSE(IsWindowVisible(drift));

    // Esc closes it, once.
    SendMessageW(history.hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    pumpMessages();
    CHECK_FALSE(history.isOpen());
    CHECK_FALSE(IsWindow(first));
    // Exactly one event: a close reported both on the key and on the window's destruction would
    // count 2.
    CHECK(closings == 1);
    // And the close box closes it too, after it opened again.
    history.showHistory(records, summary, "C:\\history.jsonl");
    pumpMessages();
    REQUIRE(history.isOpen());
    SendMessageW(history.hwnd(), WM_CLOSE, 0, 0);
    pumpMessages();
    CHECK_FALSE(history.isOpen());
    CHECK(closings == 2);
    main.close();
}

TEST_CASE("the chart marks each sync in its column: a failure in the strip, in red") {
    Win32MainWindow main(GetModuleHandleW(nullptr));
    const std::vector<log::SyncRecord> records = fixedHistory();
    log::HistoryReading reading;
    reading.found = log::HistoryReading::Found::Read;
    reading.records = records;
    Win32HistoryWindow history(main);
    history.showHistory(records, log::HistorySummary::of(reading, "h"), "h");
    constexpr HistoryLayout::Size Size = HistoryLayout::Chart::Preferred;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with dc: a new memory context holds a single
    // monochrome pixel, and a bitmap made to match it would have no colours to check.
    HBITMAP picture = CreateCompatibleBitmap(screen, Size.width, Size.height);
    HGDIOBJ previous = SelectObject(dc, picture);
    history.paintChart(dc, Size);

    const WindowLayout::PixelRect plot = HistoryLayout::Chart::plotIn(Size);
    const WindowLayout::PixelRect strip = HistoryLayout::Chart::stripIn(Size);
    // From the first record to the last, worked out as the chart needs it; a different span here
    // would make the tests look in the wrong columns.
    const HistoryLayout::TimeSpan span =
        HistoryLayout::timeSpan(records.front().utc.time_since_epoch().count(),
                                records.back().utc.time_since_epoch().count());
    // Looks down one pixel column, top included and bottom left out, for exactly this colour. A
    // pixel blended with the background does not count.
    const auto has = [&](int x, int top, int bottom, HistoryLayout::Chart::Rgb rgb) {
        for (int y = top; y < bottom; ++y) {
            if (GetPixel(dc, x, y) == RGB(rgb.red, rgb.green, rgb.blue))
                return true;
        }
        return false;
    };
    const auto xOf = [&](const log::SyncRecord& record) {
        return HistoryLayout::Chart::xOf(double(record.utc.time_since_epoch().count()), span, plot);
    };
    using HistoryLayout::Chart::Failure;
    using HistoryLayout::Chart::Reading;
    CHECK(has(xOf(records[2]), strip.top, strip.top + strip.height, Failure));
    CHECK_FALSE(has(xOf(records[0]), strip.top, strip.top + strip.height, Failure));
    for (const std::size_t read : {0u, 1u, 3u}) {
        CAPTURE(read);
        CHECK(has(xOf(records[read]), plot.top, plot.top + plot.height, Reading));
    }
    // Nothing in the colour of a reading may appear in the failure's column, since that sync
    // measured no offset that could be drawn.
    CHECK_FALSE(has(xOf(records[2]), plot.top, plot.top + plot.height, Reading));

    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back in
    // first. The context that was created is deleted; the one borrowed from the screen is
    // released.
    SelectObject(dc, previous);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    main.close();
}

TEST_CASE("with more syncs than pixel columns, each column shows its syncs, a failure in red") {
    Win32MainWindow main(GetModuleHandleW(nullptr));
    std::vector<log::SyncRecord> records;
    // One sync a minute for 3000 minutes, from March 2 08:00 to March 4 09:59 UTC.
    for (int minute = 0; minute < 3000; ++minute) {
        log::SyncRecord sync;
        sync.utc = base::UtcTime(std::chrono::milliseconds(March2At8 + minute * 60000));
        sync.outcome = log::SyncOutcome::Completed;
        // The offsets run through 200 to 206 ms again and again, so the syncs that share a column
        // differ a little in height.
        sync.offsetMs = 200 + minute % 7;
        sync.uncertaintyMs = 30;
        sync.clockSet = true;
        records.push_back(sync);
    }
    // The failure lies at March 3 09:00, in the middle, with good syncs on both sides close enough
    // to crowd its column.
    records[1500].outcome = log::SyncOutcome::ConnectionFailed;
    records[1500].offsetMs.reset();
    log::HistoryReading reading;
    reading.found = log::HistoryReading::Found::Read;
    reading.records = records;
    Win32HistoryWindow history(main);
    history.showHistory(records, log::HistorySummary::of(reading, "h"), "h");
    constexpr HistoryLayout::Size Size = HistoryLayout::Chart::Preferred;
    const WindowLayout::PixelRect plot = HistoryLayout::Chart::plotIn(Size);
    // The point of this test: with fewer records than columns no two syncs would have to share
    // one, and the checks below would prove nothing about crowding.
    REQUIRE(std::size_t(plot.width) < records.size());
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, Size.width, Size.height);
    HGDIOBJ previous = SelectObject(dc, picture);
    history.paintChart(dc, Size);

    const WindowLayout::PixelRect strip = HistoryLayout::Chart::stripIn(Size);
    const HistoryLayout::TimeSpan span =
        HistoryLayout::timeSpan(records.front().utc.time_since_epoch().count(),
                                records.back().utc.time_since_epoch().count());
    // Collects the x of each column in which the colour occurs. The break leaves a column after
    // its first match, so it is listed once however many pixels match, and the list runs from left
    // to right.
    const auto count = [&](int top, int bottom, HistoryLayout::Chart::Rgb rgb) {
        std::vector<int> columns;
        for (int x = plot.left; x < plot.left + plot.width; ++x) {
            for (int y = top; y < bottom; ++y) {
                if (GetPixel(dc, x, y) == RGB(rgb.red, rgb.green, rgb.blue)) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        return columns;
    };
    const int failedAt =
        HistoryLayout::Chart::xOf(double(records[1500].utc.time_since_epoch().count()), span, plot);
    // One red column and no other: the failure must not be covered by the successful syncs in its
    // column, nor spread into the next.
    CHECK(count(strip.top, strip.top + strip.height, HistoryLayout::Chart::Failure) ==
          std::vector<int>{failedAt});
    // Every column the syncs span holds a reading, drawn in the reading's colour.
    const int firstAt = HistoryLayout::Chart::xOf(
        double(records.front().utc.time_since_epoch().count()), span, plot);
    const int lastAt = HistoryLayout::Chart::xOf(
        double(records.back().utc.time_since_epoch().count()), span, plot);
    // Both ends count, hence the 1: columns 40 to 639 would be 600. The failure's column is among
    // them, because its neighbours in time still put a reading there.
    CHECK(count(plot.top, plot.top + plot.height, HistoryLayout::Chart::Reading).size() ==
          std::size_t(lastAt - firstAt + 1));

    SelectObject(dc, previous);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    main.close();
}
