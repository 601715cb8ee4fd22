// Opens the real Win32 main window with fixed texts through the seams, and answers its
// buttons, menus, tray icon and minimising the way the program's logic does, writing each
// event it receives to stdout as one line: the stand-in for the window's logic in the tests.
#include "window-win32/Win32AboutWindow.h"
#include "window-win32/Win32HistoryWindow.h"
#include "window-win32/Win32MainWindow.h"
#include "window-win32/Win32MessageBox.h"
#include "window-win32/Win32TrayIcon.h"

#include "log/HistorySummary.h"
#include "sync/SyncTexts.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace quellmoor;
using window_win32::Win32MainWindow;
using MenuItem = window_win32::WindowLayout::MenuItem;
using Field = ui::DisplayFields::Field;

namespace {

// The texts the window shows until something changes them.
constexpr std::string_view Caption{"Quellmoor v3.7"};
// What a message box given no title of its own carries.
constexpr std::string_view ApplicationTitle{"Quellmoor"};
constexpr std::string_view FixedTexts[] = {"Greenwich Standard Time", "10:15:30", "Sync Complete",
                                           "3 seconds", "Thursday March 07 10:15:30 AM"};

// The history the History window shows: three readings, one of them leaving the clock, and a
// failure that read no time.
constexpr std::string_view HistoryPath{"C:\\users\\quellmoor\\history.jsonl"};
constexpr std::int64_t March2At8 = 1772438400000; // 2026-03-02 08:00:00 UTC

// The records lie at 08:00, 10:00, 11:00 and 13:00 UTC, oldest first: the last is March2At8 plus 5
// * 3600000 ms.
std::vector<log::SyncRecord> fixedHistory() {
    const auto record = [](std::int64_t hours, log::SyncOutcome outcome,
                           std::optional<std::int64_t> offsetMs, bool clockSet) {
        log::SyncRecord sync;
        sync.utc = base::UtcTime(std::chrono::milliseconds(March2At8 + hours * 3600000));
        sync.server = "time.example.org";
        sync.outcome = outcome;
        sync.offsetMs = offsetMs;
        // The condition asks whether there is an offset, not whether it is nonzero, so a measured
        // offset of 0 would still get 60 and only the failure gets 0.
        sync.uncertaintyMs = offsetMs ? 60 : 0;
        sync.clockSet = clockSet;
        return sync;
    };
    return {record(0, log::SyncOutcome::Completed, 1500, true),
            record(2, log::SyncOutcome::Queried, 400, false),
            record(3, log::SyncOutcome::TimedOut, std::nullopt, false),
            record(5, log::SyncOutcome::Completed, -250, true)};
}

// A string_view need not end in a zero byte, so its length goes to printf as the precision. The
// flush matters because stdout into a pipe is buffered in blocks: without it a test waiting for a
// line would not see it in time.
void say(std::string_view line) {
    std::printf("%.*s\n", int(line.size()), line.data());
    std::fflush(stdout);
}

class WindowCheck {
public:
    explicit WindowCheck(HINSTANCE instance)
        : window_(instance), tray_(instance), history_(window_) {
        window_.setCaption(std::string(Caption));
        // The index is cast straight to a Field, so FixedTexts must keep the order of the
        // enumerators, and the 5 must match the length of the array.
        for (int field = 0; field < 5; ++field)
            window_.setText(Field(field), std::string(FixedTexts[field]));
        // Log starts out checked, so the first choice of mnuLog clears the mark and the second
        // sets it again.
        window_.checkMark(MenuItem::mnuLog).setChecked(true);
        subscriptions_ += window_.syncClicked.connect([this] { cmdSync_Click(); });
        subscriptions_ += window_.quitClicked.connect([this] {
            say("clicked cmdQuit");
            window_.close();
        });
        subscriptions_ += window_.menuChosen.connect([this](MenuItem item) { chose(item); });
        subscriptions_ += window_.windowMinimised.connect([this] { hideToTray(); });
        // Windows does not clear away the tray icon of a window that has gone until the mouse
        // passes over it, so it is removed here while the window still exists.
        subscriptions_ += window_.closeRequested.connect([this] {
            tray_.remove();
            say("closing");
        });
        subscriptions_ += history_.closed.connect([] { say("history closed"); });
        subscriptions_ += tray_.activated.connect(
            [this](ui::TrayIcon::Activation activation) { trayClicked(activation); });
    }

    // Blocks in the message loop until it ends; the loop's status becomes the exit code of the
    // process. "shown" comes before any event handled by the loop, and "ended" after the last.
    int run() {
        window_.showFirstTime();
        say("shown");
        const int status = window_run();
        say("ended");
        return status;
    }

private:
    int window_run() { return window_win32::runMessageLoop(window_); }

    // No sync runs here. The button's caption is the only state: SyncCaption turns into
    // CancelCaption, and anything else turns back into SyncCaption.
    void cmdSync_Click() {
        say("clicked cmdSync");
        const bool idle = window_.syncCaption() == sync::SyncTexts::SyncCaption;
        window_.setSyncCaption(
            std::string(idle ? sync::SyncTexts::CancelCaption : sync::SyncTexts::SyncCaption));
    }

    // The name is printed before the item is acted on, so "chose mnuSync" comes before the
    // "clicked cmdSync" that it leads to.
    void chose(MenuItem item) {
        say("chose " + std::string(window_win32::WindowLayout::menuEntry(item).name));
        switch (item) {
        case MenuItem::mnuLog:
            toggle(MenuItem::mnuLog);
            break;
        // The same interval stands in two menus, and either item leads to the same call, so the
        // marks in both stay in step whichever was used.
        case MenuItem::mnu1Hour:
        case MenuItem::mnuHour:
            chooseInterval(MenuItem::mnu1Hour, MenuItem::mnuHour, MenuItem::mnu2Hour,
                           MenuItem::mnuHour2);
            break;
        case MenuItem::mnu2Hour:
        case MenuItem::mnuHour2:
            chooseInterval(MenuItem::mnu2Hour, MenuItem::mnuHour2, MenuItem::mnu1Hour,
                           MenuItem::mnuHour);
            break;
        case MenuItem::mnuOpenLog:
            // As when the log does not exist yet; a box with no title of its own.
            window_win32::Win32MessageBox(window_.hwnd(), std::string(ApplicationTitle))
                .show("This file does not exist");
            say("message box closed");
            break;
        case MenuItem::mnuHistory:
            showHistory();
            break;
        case MenuItem::mnuAbout:
            window_win32::Win32AboutWindow(window_).showModal();
            say("about closed");
            break;
        case MenuItem::mnuOpen:
            restore();
            break;
        case MenuItem::mnuSync:
            window_.show();
            window_.setWindowState(ui::TrayWindow::State::Normal);
            cmdSync_Click();
            break;
        case MenuItem::mnuExit:
        case MenuItem::mnuClose:
            window_.close();
            break;
        // Items without a case leave their "chose" line and change nothing.
        default:
            break;
        }
    }

    // Nothing is read from disk: the reading is filled in by hand and marked as read, and the path
    // serves only as text.
    void showHistory() {
        log::HistoryReading reading;
        reading.found = log::HistoryReading::Found::Read;
        reading.records = fixedHistory();
        const std::string path(HistoryPath);
        history_.showHistory(reading.records, log::HistorySummary::of(reading, path), path);
        say("history shown");
    }

    void toggle(MenuItem item) {
        ui::CheckMark& mark = window_.checkMark(item);
        mark.setChecked(!mark.isChecked());
    }

    // Both menus show the same choice; choosing the one in force again clears it.
    void chooseInterval(MenuItem chosen, MenuItem twin, MenuItem other, MenuItem otherTwin) {
        // Only the chosen item's mark is looked at, which relies on its twin agreeing. With 1 hour
        // on, choosing 2 hours sets both 2-hour marks and clears both 1-hour ones; choosing 2
        // hours again leaves all four clear.
        const bool on = !window_.checkMark(chosen).isChecked();
        window_.checkMark(chosen).setChecked(on);
        window_.checkMark(twin).setChecked(on);
        window_.checkMark(other).setChecked(false);
        window_.checkMark(otherTwin).setChecked(false);
    }

    void hideToTray() {
        say("minimised");
        tray_.add({window_.icon(), window_.caption()});
        window_.hide();
        window_.setClockTimerEnabled(false);
        // Done while the window is hidden, so that the later show() in restore() brings back a
        // normal window and not a minimised one.
        window_.setWindowState(ui::TrayWindow::State::Normal);
        say(tray_.isIconSeen() ? "in the tray" : "in the tray, icon refused");
    }

    void restore() {
        window_.setClockTimerEnabled(true);
        window_.show();
        tray_.remove();
        say("restored");
    }

    void trayClicked(ui::TrayIcon::Activation activation) {
        using Activation = ui::TrayIcon::Activation;
        // Mouse moves over the icon arrive as Other; returning before the print keeps them out of
        // the output.
        if (activation == Activation::Other)
            return;
        say("tray " + std::string(ui::activationName(activation)));
        // Double and middle clicks are printed above but have no further effect.
        if (activation == Activation::Primary)
            restore();
        else if (activation == Activation::MenuRequested)
            window_.popUpTrayMenu();
    }

    // The order of the members counts: history_ is built from window_, and subscriptions_,
    // declared last, is destroyed first, so the handlers that capture this go before the objects
    // they use.
    Win32MainWindow window_;
    window_win32::Win32TrayIcon tray_;
    window_win32::Win32HistoryWindow history_;
    base::Subscriptions subscriptions_;
};

} // namespace

int main() {
    WindowCheck check(GetModuleHandleW(nullptr));
    return check.run();
}
