// Loaded into the window's own process by the driver's hook: Wine lets no process read
// another's menus, so the menus are read where they live and the lines sent back to the
// driver's window with WM_COPYDATA. Each line: path, caption, id, check mark (or "-" for a
// separator), tab-separated.
#include "window-win32/Utf16.h"
#include "window-win32/Win32MainWindow.h"

#include <windows.h>

#include <string>

using namespace quellmoor::window_win32;

namespace {

// Drops each '&' and keeps the character after it: "&File" gives "File", and "A && B" gives "A &
// B". A lone '&' at the very end is kept, as nothing follows it.
std::string withoutAccessMarks(const std::wstring& caption) {
    std::wstring plain;
    for (std::size_t at = 0; at < caption.size(); ++at) {
        if (caption[at] == L'&' && at + 1 < caption.size())
            ++at;
        plain += caption[at];
    }
    return toUtf8(plain);
}

// Walks depth first, so an item's line comes before those of its submenu, whose paths begin with
// the item's own.
void collect(HMENU menu, const std::string& path, std::string& lines) {
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        // Made afresh for each item, because GetMenuItemInfoW overwrites cch with the length of
        // the text it found.
        wchar_t caption[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = caption;
        info.cch = UINT(std::size(caption) - 1);
        // TRUE looks items up by position, which also reaches separators and submenus without an
        // id of their own.
        if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &info)) {
            lines += path + "/?\tunreadable\n";
            continue;
        }
        const bool separator = (info.fType & MFT_SEPARATOR) != 0;
        const std::string itemPath = path + (path.empty() ? "" : "/") +
                                     (separator ? std::string("-") : withoutAccessMarks(caption));
        if (separator)
            lines += itemPath + "\n";
        else
            lines += itemPath + "\t" + toUtf8(caption) + "\t" + std::to_string(info.wID) + "\t" +
                     ((info.fState & MFS_CHECKED) ? "checked" : "unchecked") + "\n";
        if (info.hSubMenu)
            collect(info.hSubMenu, itemPath, lines);
    }
}

} // namespace

// Runs on the hooked window's thread for messages sent to it, and acts only on the driver's
// request, whose wParam names the window to reply to.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    quellmoorReadMenus(int code, WPARAM wParam, LPARAM lParam) {
    // Registering the same string gives the same number in both processes, so this text must match
    // the driver's.
    static const UINT ask = RegisterWindowMessageW(L"QuellmoorDriverReadMenus");
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent && sent->message == ask) {
        std::string lines;
        if (HMENU bar = GetMenu(sent->hwnd))
            collect(bar, "", lines);
        // The tray menu is not part of the menu bar, so its handle comes from a window property;
        // without one it is skipped.
        if (auto* tray =
                static_cast<HMENU>(GetPropW(sent->hwnd, Win32MainWindow::TrayMenuProperty)))
            collect(tray, "Popup", lines);
        COPYDATASTRUCT data{};
        data.dwData = ask;
        data.cbData = DWORD(lines.size());
        data.lpData = lines.data();
        // Sent, not posted: the data points into a local string, which must live until the
        // receiver has copied it.
        SendMessageW(reinterpret_cast<HWND>(sent->wParam), WM_COPYDATA, WPARAM(sent->hwnd),
                     LPARAM(&data));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
