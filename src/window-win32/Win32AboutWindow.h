#pragma once

#include <windows.h>

#include <string>

namespace quellmoor::window_win32 {

class Win32MainWindow;

// The About window: a modal dialog with the program's caption, icon and About text. Made
// afresh for each showing, so that its load handler reads the main window's caption anew.
class Win32AboutWindow {
public:
    explicit Win32AboutWindow(Win32MainWindow& mainWindow) : main_(mainWindow) {}

    // Shows the window modally over the main window and returns once it has closed: by its OK
    // button, Enter, Esc or the title bar's close box, all alike.
    void showModal();

    // The About text, its three pieces in a row.
    static std::string aboutText();

    // The dialog's class, as Windows names it, and the control numbers the test driver reads.
    static constexpr const wchar_t* ClassName = L"#32770";
    static constexpr int Frame1Id = 101;
    static constexpr int Label1Id = 102;
    static constexpr int Label3Id = 103;
    static constexpr int OkId = IDOK;

private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Form_Load(HWND dialog);
    void buildControls(HWND dialog);
    void placeOnScreen(HWND dialog);

    Win32MainWindow& main_;
    HFONT font_ = nullptr;
    HFONT italicFont_ = nullptr;
};

} // namespace quellmoor::window_win32
