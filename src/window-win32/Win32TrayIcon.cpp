/*
 * Keeps one icon in the task bar's notification area, using a hidden window of its own to receive
 * the shell's messages. add fills data_ and hands it to the shell; data_ keeps its contents, so
 * addAgain can restore the same icon when a new task bar announces itself. Mouse messages pass
 * through procedure to handle and leave as the activated signal. added_ records whether the shell
 * took the icon, and decides between changing, adding and deleting it.
 */
#include "Win32TrayIcon.h"

#include "Utf16.h"

#include <cstdlib>
#include <cwchar>

namespace quellmoor::window_win32 {

namespace {

constexpr UINT CallbackMessage = WM_APP + 1;
constexpr UINT IconId = 1;

// At most the seam's longest tip, and never half of a character that takes two units.
std::wstring tipOf(const std::string& text) {
    std::wstring tip = toUtf16(text);
    if (tip.size() > std::size_t(ui::TrayIcon::MaxTipLength)) {
        // With a limit of 5 and the first half of a pair at tip[4], only 4 units are kept.
        std::size_t keep = std::size_t(ui::TrayIcon::MaxTipLength);
        if (IS_HIGH_SURROGATE(tip[keep - 1]))
            --keep;
        tip.resize(keep);
    }
    return tip;
}

} // namespace

Win32TrayIcon::Win32TrayIcon(HINSTANCE instance) {
    static const bool registered = [instance] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Win32TrayIcon::procedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = ClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered)
        std::abort();
    // A top-level window that is never shown: a message-only one would miss the broadcast
    // that a task bar has come.
    window_ = CreateWindowExW(0, ClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                              instance, this);
    if (!window_)
        std::abort();
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    data_.cbSize = sizeof data_;
    data_.hWnd = window_;
    data_.uID = IconId;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = CallbackMessage;
}

Win32TrayIcon::~Win32TrayIcon() {
    // The icon goes first, while the window that data_ names still exists.
    remove();
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

bool Win32TrayIcon::isSystemTrayAvailable() const {
    return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

void Win32TrayIcon::add(const ui::NotifyIconData& data) {
    // The pointer form gives null instead of throwing when the value is empty or of another type.
    const HICON* icon = std::any_cast<HICON>(&data.hIcon);
    data_.hIcon = icon ? *icon : nullptr;
    const std::wstring tip = tipOf(data.szTip);
    wcsncpy(data_.szTip, tip.c_str(), std::size(data_.szTip) - 1);
    data_.szTip[std::size(data_.szTip) - 1] = L'\0';
    if (added_ && Shell_NotifyIconW(NIM_MODIFY, &data_)) {
        shown_ = true;
        return;
    }
    // An icon the shell has lost, with its task bar, is added afresh.
    added_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
    shown_ = added_;
}

void Win32TrayIcon::remove() {
    if (added_)
        Shell_NotifyIconW(NIM_DELETE, &data_);
    added_ = false;
    shown_ = false;
}

// A new task bar knows nothing of the old icon, so it is added, not modified. One that was never
// added or has been removed stays away.
void Win32TrayIcon::addAgain() {
    if (!added_)
        return;
    added_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
    shown_ = added_;
}

// A double click arrives as down, up, double click, up, so it gives Primary, Other, DoubleClick,
// Other: the primary action has already run when DoubleClick comes.
ui::TrayIcon::Activation Win32TrayIcon::activationOf(UINT mouseMessage) {
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        return Activation::Primary;
    case WM_RBUTTONUP:
        return Activation::MenuRequested;
    case WM_LBUTTONDBLCLK:
        return Activation::DoubleClick;
    case WM_MBUTTONUP:
        return Activation::MiddleClick;
    default:
        return Activation::Other;
    }
}

LRESULT CALLBACK Win32TrayIcon::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(creation->lpCreateParams));
        static_cast<Win32TrayIcon*>(creation->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<Win32TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT Win32TrayIcon::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CallbackMessage) {
        if (wParam == IconId)
            activated(activationOf(LOWORD(lParam)));
        return 0;
    }
    // The number is given out at run time, so it cannot be a case label. Zero means that
    // registering failed, and must not match WM_NULL, which is zero too.
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        addAgain();
        availabilityChanged(true);
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace quellmoor::window_win32
