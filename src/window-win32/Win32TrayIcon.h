#pragma once

#include "ui/TrayIcon.h"

#include <windows.h>

#include <shellapi.h>

namespace quellmoor::window_win32 {

// The program's icon in the notification area, through Shell_NotifyIconW. Its callbacks and
// the shell's word that a new task bar has come ("TaskbarCreated") arrive at a hidden window
// of its own, which the icon is then added to again. The picture it takes is an HICON, which
// stays its owner's.
class Win32TrayIcon : public ui::TrayIcon {
public:
    explicit Win32TrayIcon(HINSTANCE instance);
    ~Win32TrayIcon() override;

    // The name of the hidden window's class.
    static constexpr const wchar_t* ClassName = L"QuellmoorTrayIcon";

    bool isSystemTrayAvailable() const override;
    void add(const ui::NotifyIconData& data) override;
    void remove() override;
    bool isIconSeen() const override { return shown_; }

    // What a callback's mouse message means to the tray logic.
    static Activation activationOf(UINT mouseMessage);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void addAgain();

    HWND window_ = nullptr;
    UINT taskbarCreated_ = 0;
    NOTIFYICONDATAW data_{};
    bool added_ = false;
    bool shown_ = false;
};

} // namespace quellmoor::window_win32
