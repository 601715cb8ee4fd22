#pragma once

#include "ClockIcon.h"
#include "WindowLayout.h"

#include "base/Signal.h"
#include "ui/CheckMark.h"
#include "ui/DisplayFields.h"
#include "ui/TickSource.h"
#include "ui/TrayWindow.h"

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace quellmoor::window_win32 {

// A menu item's check mark, read from and written to the menu itself. Like every mark of the
// window it changes only when the program sets it: a click reports the item and leaves the
// mark as it was.
class MenuCheckMark : public ui::CheckMark {
public:
    MenuCheckMark(HMENU menu, UINT id) : menu_(menu), id_(id) {}
    bool isChecked() const override;
    void setChecked(bool checked) override;

private:
    HMENU menu_;
    UINT id_;
};

// A timer of the window: its ticks arrive through the window's messages, on its thread.
class WindowTimer : public ui::TickSource {
public:
    WindowTimer(HWND window, UINT_PTR id, UINT periodMs)
        : window_(window), id_(id), period_(periodMs) {}
    void start() override;
    void stop() override;
    bool isActive() const override { return active_; }

private:
    HWND window_;
    UINT_PTR id_;
    UINT period_;
    bool active_ = false;
};

// The main window as a plain view over standard controls: the frames, labels and buttons of
// the layout, its menu bar and the hidden tray menu, the two timers, the display fields and
// the events the program reacts to. It decides nothing: whoever wires it connects its signals
// to the logic.
class Win32MainWindow : public ui::DisplayFields, public ui::TrayWindow {
public:
    using MenuItem = WindowLayout::MenuItem;

    // The window is made hidden; showFirstTime() shows it.
    explicit Win32MainWindow(HINSTANCE instance);
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;
    ~Win32MainWindow() override;

    // The name of the window's class, which finds it among the desktop's windows.
    static constexpr const wchar_t* ClassName = L"QuellmoorMainWindow";
    // The window property that holds the tray menu, which is never in the menu bar: a test
    // driver reads its items from there.
    static constexpr const wchar_t* TrayMenuProperty = L"QuellmoorTrayMenu";

    HWND hwnd() const { return hwnd_; }
    void setCaption(const std::string& caption);

    void setText(Field field, const std::string& text) override;
    std::string text(Field field) const override;
    void setSyncCaption(const std::string& caption) override;
    std::string syncCaption() const override;

    std::string caption() const override;
    // The small icon at the window's resolution, an HICON that stays the window's.
    std::any icon() const override;
    void show() override;
    void hide() override;
    State windowState() const override;
    void setWindowState(State state) override;
    void setClockTimerEnabled(bool enabled) override;
    void popUpTrayMenu() override;

    // The check mark of a checkable item (mnu1Hour, mnu2Hour, mnuLog, mnuHour, mnuHour2); any
    // other item ends the program at once, so that a wiring mistake shows at the first start.
    ui::CheckMark& checkMark(MenuItem item);
    ui::TickSource& tmrTime() { return *tmrTime_; }
    ui::TickSource& tmrUpdate() { return *tmrUpdate_; }
    HICON largeIcon() const;
    HICON smallIcon() const;
    UINT dpi() const { return dpi_; }

    // Centred on the screen's usable area, with the Sync button focused.
    void showFirstTime();
    // The window goes, after closeRequested: every way of ending the program comes here, the
    // title bar's close box included. The message loop then ends.
    void close();
    // Feeds a message to the window's keyboard handling (Tab between the buttons); true when
    // it took the message, which must then not be dispatched.
    bool takesDialogMessage(MSG& message);

    base::Signal<> syncClicked;
    base::Signal<> quitClicked;
    // A menu item was chosen, from the menu bar or the tray menu.
    base::Signal<MenuItem> menuChosen;
    // tmrTime's and tmrUpdate's ticks.
    base::Signal<> clockTicked;
    base::Signal<> updateTicked;
    // The window has just become minimised.
    base::Signal<> windowMinimised;
    // The window is about to go; the close always goes ahead.
    base::Signal<> closeRequested;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onCommand(WPARAM wParam, LPARAM lParam);
    void onSize(WPARAM kind);
    void keepFocus(bool active);
    void onDpiChanged(UINT dpi, const RECT& suggested);
    void paintLine1();
    void buildControls();
    void buildMenus();
    void applyLayout();
    void makeFonts();
    SIZE windowSizeForClient() const;
    HWND control(std::string_view name) const;

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    HMENU menuBar_ = nullptr;
    HMENU trayMenu_ = nullptr;
    HFONT windowFont_ = nullptr;
    HFONT labelFont_ = nullptr;
    mutable ClockIcons icons_;
    std::array<HWND, WindowLayout::Controls.size()> controls_{};
    std::map<MenuItem, std::unique_ptr<MenuCheckMark>> checkMarks_;
    std::unique_ptr<WindowTimer> tmrTime_;
    std::unique_ptr<WindowTimer> tmrUpdate_;
    bool minimised_ = false;
    // The state was set to normal while the window was hidden, to come into force when shown.
    bool normalWhenShown_ = false;
    bool closing_ = false;
    HWND focusWhenActive_ = nullptr;
};

// The program's message loop, with the window's keyboard handling; returns once the window
// has gone.
int runMessageLoop(Win32MainWindow& window);

// Menu items' and controls' numbers in WM_COMMAND: the window's own, never IDOK or IDCANCEL,
// which Enter and Esc would send.
UINT controlId(std::size_t controlIndex);
UINT menuId(WindowLayout::MenuItem item);

} // namespace quellmoor::window_win32
