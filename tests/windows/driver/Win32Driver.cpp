// Drives the Win32 main window from outside, as a user's tools would: finds it by its class
// and caption, reads its controls' texts, presses its buttons, reads and chooses its menu
// items by their texts, and prints what it found as lines a shell test compares. Every wait
// is bounded by the seconds given and looks again and again, never assuming a speed.
//
// usage: quellmoor-win32-driver COMMAND [ARGUMENTS...]
//   window SECONDS               wait for the main window; print its caption and state
//   state                        print whether it is visible and minimised
//   wait-state visible|hidden SECONDS
//   controls                     print each control's name and text
//   geometry                     print the resolution, the client area's size and each
//                                control's place in it, in pixels
//   wait-text NAME TEXT SECONDS  wait until a control reads TEXT
//   click NAME                   press a button
//   focus                        print the name of the control that has the keyboard focus
//   wait-focus NAME SECONDS      wait until the control has it
//   wait-pop-up-menu SECONDS     wait until a menu has popped up (the menu bar's or the tray's)
//   wait-no-pop-up-menu SECONDS  wait until no menu is up
//   menus                        print every menu item: path, caption, check mark
//   choose PATH                  choose the item at PATH (captions without '&', '/' between)
//   wait-check PATH 0|1 SECONDS  wait until the item's check mark reads so
//   minimise                     minimise the window as its title bar's button does
//   about SECONDS                wait for the About window; print its caption and texts
//   about-close HOW SECONDS      close it by ok, enter, escape or closebox, or let the user's
//                                keys do it (wait); wait until gone
//   dialog SECONDS               wait for a dialog over the main window (a message box, the
//                                About window); print its caption and its controls' texts
//   dialog-close SECONDS         press its OK button; wait until it has gone
//   history SECONDS              wait for the History window; print its caption, its chart's,
//                                drift's and details' texts (a line feed as \\n), whether it
//                                lies clear of the main window and on the screen
//   history-close escape|closebox SECONDS
//                                close it so; wait until gone
//   wait-gone SECONDS            wait until the main window has gone
//   tray-icons                   print how many icons Wine's notification area holds
//   tray-press left|right        press and release a button on the icon
//   wait-tray-menu SECONDS       wait until a pop-up menu is up; print its item count
//   close-tray-menu SECONDS      close the pop-up menu with Esc; wait until it has gone
//
// Under Wine a click that X delivers to the icon in trayer reaches the window trayer wraps it
// in, not the icon: the driver presses the icon's own window instead, whose handling then tells
// the program as the notification area does.
#include "window-win32/Utf16.h"
#include "window-win32/Win32AboutWindow.h"
#include "window-win32/Win32HistoryWindow.h"
#include "window-win32/Win32MainWindow.h"
#include "window-win32/WindowLayout.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace quellmoor::window_win32;

namespace {

constexpr DWORD PollMs = 100;

void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "driver: %s\n", why.c_str());
    std::exit(1);
}

// Looks until found or the seconds are up.
bool waitFor(double seconds, const std::function<bool()>& found) {
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds * 1000);
    for (;;) {
        if (found())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(PollMs);
    }
}

// Read through the window's own answer, with a bound: a window that hangs fails the read.
std::string textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length))
        fail("no answer to WM_GETTEXTLENGTH");
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()),
                             SMTO_ABORTIFHUNG, 10000, &copied))
        fail("no answer to WM_GETTEXT");
    text.resize(copied);
    return toUtf8(text);
}

HWND mainWindow() {
    return FindWindowW(Win32MainWindow::ClassName, nullptr);
}

HWND requireMain() {
    HWND window = mainWindow();
    if (!window)
        fail("no main window");
    return window;
}

HWND controlNamed(HWND window, const std::string& name) {
    for (std::size_t index = 0; index < WindowLayout::Controls.size(); ++index) {
        if (WindowLayout::Controls[index].name == name) {
            HWND control = GetDlgItem(window, int(controlId(index)));
            if (!control)
                fail("the window has no control " + name);
            return control;
        }
    }
    fail("no control is named " + name);
}

std::string stateOf(HWND window) {
    return std::string(IsWindowVisible(window) ? "visible" : "hidden") +
           (IsIconic(window) ? " minimised" : " normal");
}

struct Item {
    std::string path;
    std::string caption;
    UINT id;
    bool checked;
    bool separator;
};

std::string replyText;

LRESULT CALLBACK replyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        replyText.assign(static_cast<const char*>(data->lpData), data->cbData);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    if (from < text.size())
        parts.push_back(text.substr(from));
    return parts;
}

// No process may read another's menus under Wine, so the reader goes to them: a hook on the
// window's thread loads the reader library into its process, where it reads the menus with
// GetMenuItemInfoW and sends the lines back here.
std::vector<Item> menuItems(HWND window) {
    wchar_t here[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, here, MAX_PATH);
    std::wstring path(here);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"quellmoor-menu-reader.dll";
    HMODULE reader = LoadLibraryW(path.c_str());
    if (!reader)
        fail("cannot load the menu reader");
    // Through a plain pointer: the export's true type is the hook's, whatever FARPROC says.
    auto* procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(GetProcAddress(reader, "quellmoorReadMenus")));
    if (!procedure)
        fail("the menu reader has no hook");
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, procedure, reader,
                                   GetWindowThreadProcessId(window, nullptr));
    if (!hook)
        fail("cannot hook the window's thread");
    WNDCLASSW replyClass{};
    replyClass.lpfnWndProc = &replyProcedure;
    replyClass.hInstance = GetModuleHandleW(nullptr);
    replyClass.lpszClassName = L"QuellmoorDriverReply";
    RegisterClassW(&replyClass);
    HWND reply = CreateWindowW(L"QuellmoorDriverReply", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               replyClass.hInstance, nullptr);
    const UINT ask = RegisterWindowMessageW(L"QuellmoorDriverReadMenus");
    replyText.clear();
    DWORD_PTR ignored = 0;
    // The reply comes while this call waits: a thread that waits in SendMessage takes the
    // messages sent to it.
    const bool answered =
        SendMessageTimeoutW(window, ask, WPARAM(reply), 0, SMTO_ABORTIFHUNG, 10000, &ignored) != 0;
    UnhookWindowsHookEx(hook);
    DestroyWindow(reply);
    if (!answered || replyText.empty())
        fail("the menus were not read");
    std::vector<Item> items;
    for (const std::string& line : split(replyText, '\n')) {
        const std::vector<std::string> fields = split(line, '\t');
        Item item{};
        item.path = fields[0];
        item.separator = fields.size() < 4;
        if (!item.separator) {
            item.caption = fields[1];
            item.id = UINT(std::stoul(fields[2]));
            item.checked = fields[3] == "checked";
        }
        items.push_back(item);
    }
    return items;
}

Item itemAt(HWND window, const std::string& path) {
    for (const Item& item : menuItems(window)) {
        if (item.path == path)
            return item;
    }
    fail("no menu item at " + path);
}

// A visible window of that class that the main window owns.
HWND ownedWindow(HWND main, const wchar_t* className) {
    struct Search {
        HWND owner;
        const wchar_t* className;
        HWND found;
    } search{main, className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window) &&
                lstrcmpW(name, search->className) == 0) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&search));
    return search.found;
}

HWND aboutWindow(HWND main) {
    return ownedWindow(main, Win32AboutWindow::ClassName);
}

HWND historyWindow(HWND main) {
    return ownedWindow(main, Win32HistoryWindow::ClassName);
}

RECT frameOf(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame;
}

struct ClassSearch {
    const wchar_t* wanted;
    std::vector<HWND> found;
};

BOOL CALLBACK noteIfOfClass(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ClassSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (lstrcmpW(name, search->wanted) == 0 && IsWindowVisible(window))
        search->found.push_back(window);
    return TRUE;
}

// The visible windows of a class on the desktop, top-level or not, whichever process's.
std::vector<HWND> windowsOfClass(const wchar_t* wanted) {
    ClassSearch search{wanted, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            noteIfOfClass(window, data);
            EnumChildWindows(window, &noteIfOfClass, data);
            return TRUE;
        },
        LPARAM(&search));
    return search.found;
}

// Wine's own class for an icon of its notification area.
constexpr const wchar_t* WineTrayIconClass = L"__winex11_tray_icon";
constexpr const wchar_t* PopUpMenuClass = L"#32768";

double secondsArg(char** argv, int at, int argc) {
    if (at >= argc)
        fail("missing seconds");
    return std::atof(argv[at]);
}

int run(int argc, char** argv) {
    if (argc < 2)
        fail("no command");
    const std::string command = argv[1];
    if (command == "window") {
        if (!waitFor(secondsArg(argv, 2, argc), [] { return mainWindow() != nullptr; }))
            fail("the main window did not come");
        HWND window = requireMain();
        print("caption\t" + textOf(window));
        print("state\t" + stateOf(window));
        return 0;
    }
    if (command == "wait-gone") {
        if (!waitFor(secondsArg(argv, 2, argc), [] { return mainWindow() == nullptr; }))
            fail("the main window stayed");
        print("gone");
        return 0;
    }
    if (command == "tray-icons") {
        print("tray icons\t" + std::to_string(windowsOfClass(WineTrayIconClass).size()));
        return 0;
    }
    if (command == "tray-press" && argc >= 3) {
        const std::vector<HWND> icons = windowsOfClass(WineTrayIconClass);
        if (icons.size() != 1)
            fail("the notification area holds " + std::to_string(icons.size()) + " icons");
        const bool left = std::string(argv[2]) == "left";
        const LPARAM middle = MAKELPARAM(8, 8);
        PostMessageW(icons[0], left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN,
                     left ? MK_LBUTTON : MK_RBUTTON, middle);
        PostMessageW(icons[0], left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, middle);
        return 0;
    }
    if (command == "wait-tray-menu" || command == "wait-pop-up-menu") {
        std::vector<HWND> menus;
        if (!waitFor(secondsArg(argv, 2, argc),
                     [&] { return !(menus = windowsOfClass(PopUpMenuClass)).empty(); }))
            fail("no pop-up menu came");
        print("pop-up menu up");
        return 0;
    }
    if (command == "wait-no-pop-up-menu") {
        if (!waitFor(secondsArg(argv, 2, argc),
                     [] { return windowsOfClass(PopUpMenuClass).empty(); }))
            fail("a pop-up menu stayed");
        print("pop-up menu gone");
        return 0;
    }
    if (command == "close-tray-menu") {
        const std::vector<HWND> menus = windowsOfClass(PopUpMenuClass);
        if (menus.empty())
            fail("no pop-up menu is up");
        PostMessageW(menus[0], WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(menus[0], WM_KEYUP, VK_ESCAPE, LPARAM(1) | LPARAM(3) << 30);
        if (!waitFor(secondsArg(argv, 2, argc),
                     [] { return windowsOfClass(PopUpMenuClass).empty(); }))
            fail("the pop-up menu stayed");
        print("pop-up menu gone");
        return 0;
    }
    HWND window = requireMain();
    if (command == "state") {
        print("state\t" + stateOf(window));
    } else if (command == "wait-state" && argc >= 4) {
        const bool visible = std::string(argv[2]) == "visible";
        if (!waitFor(secondsArg(argv, 3, argc), [&] {
                return bool(IsWindowVisible(window)) == visible && !(visible && IsIconic(window));
            }))
            fail("the window is " + stateOf(window));
        print("state\t" + stateOf(window));
    } else if (command == "controls") {
        for (const auto& control : WindowLayout::Controls)
            print(std::string(control.name) + "\t" +
                  textOf(controlNamed(window, std::string(control.name))));
    } else if (command == "geometry") {
        RECT client{};
        GetClientRect(window, &client);
        print("dpi\t" + std::to_string(GetDpiForWindow(window)));
        print("client\t" + std::to_string(client.right) + "x" + std::to_string(client.bottom));
        for (const auto& control : WindowLayout::Controls) {
            HWND child = controlNamed(window, std::string(control.name));
            RECT place{};
            GetWindowRect(child, &place);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
            print(std::string(control.name) + "\t" + std::to_string(place.left) + "," +
                  std::to_string(place.top) + " " + std::to_string(place.right - place.left) + "x" +
                  std::to_string(place.bottom - place.top));
        }
    } else if (command == "focus" || (command == "wait-focus" && argc >= 4)) {
        const auto focused = [window] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
                return std::string("?");
            for (const auto& control : WindowLayout::Controls) {
                if (controlNamed(window, std::string(control.name)) == info.hwndFocus)
                    return std::string(control.name);
            }
            return std::string(info.hwndFocus == window ? "the window" : "none");
        };
        if (command == "wait-focus" &&
            !waitFor(secondsArg(argv, 3, argc), [&] { return focused() == argv[2]; }))
            fail("the focus is on " + focused());
        print("focus\t" + focused());
    } else if (command == "wait-text" && argc >= 5) {
        HWND control = controlNamed(window, argv[2]);
        if (!waitFor(secondsArg(argv, 4, argc), [&] { return textOf(control) == argv[3]; }))
            fail(std::string(argv[2]) + " reads '" + textOf(control) + "'");
        print(std::string(argv[2]) + "\t" + textOf(control));
    } else if (command == "click" && argc >= 3) {
        // Posted: a click whose handler opens a modal window must not hold the driver.
        PostMessageW(controlNamed(window, argv[2]), BM_CLICK, 0, 0);
    } else if (command == "menus") {
        for (const Item& item : menuItems(window)) {
            if (item.separator)
                print(item.path);
            else
                print(item.path + "\t" + item.caption + "\t" +
                      (item.checked ? "checked" : "unchecked"));
        }
    } else if (command == "choose" && argc >= 3) {
        const Item item = itemAt(window, argv[2]);
        if (item.separator)
            fail(std::string(argv[2]) + " is a separator");
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(item.id, 0), 0);
    } else if (command == "wait-check" && argc >= 5) {
        const bool wanted = std::string(argv[3]) == "1";
        if (!waitFor(secondsArg(argv, 4, argc),
                     [&] { return itemAt(window, argv[2]).checked == wanted; }))
            fail(std::string(argv[2]) + " did not become " + argv[3]);
        print(std::string(argv[2]) + "\t" + (wanted ? "checked" : "unchecked"));
    } else if (command == "minimise") {
        PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (command == "about") {
        HWND about = nullptr;
        if (!waitFor(secondsArg(argv, 2, argc),
                     [&] { return (about = aboutWindow(window)) != nullptr; }))
            fail("no About window");
        print("caption\t" + textOf(about));
        print("Frame1\t" + textOf(GetDlgItem(about, Win32AboutWindow::Frame1Id)));
        print("Label1\t" + textOf(GetDlgItem(about, Win32AboutWindow::Label1Id)));
        print("Label3\t" + textOf(GetDlgItem(about, Win32AboutWindow::Label3Id)));
        print("cmdOK\t" + textOf(GetDlgItem(about, Win32AboutWindow::OkId)));
        print(std::string("main window enabled\t") + (IsWindowEnabled(window) ? "yes" : "no"));
    } else if (command == "history") {
        HWND history = nullptr;
        if (!waitFor(secondsArg(argv, 2, argc),
                     [&] { return (history = historyWindow(window)) != nullptr; }))
            fail("no History window");
        const auto oneLine = [](std::string text) {
            for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
                text.replace(at, 1, "\\n");
            return text;
        };
        print("caption\t" + textOf(history));
        print("chart\t" + oneLine(textOf(GetDlgItem(history, Win32HistoryWindow::ChartId))));
        print("drift\t" + oneLine(textOf(GetDlgItem(history, Win32HistoryWindow::DriftId))));
        print("details\t" + oneLine(textOf(GetDlgItem(history, Win32HistoryWindow::DetailsId))));
        const RECT main = frameOf(window), placed = frameOf(history);
        RECT overlap{};
        print(std::string("beside the main window\t") +
              (IntersectRect(&overlap, &main, &placed) ? "no" : "yes"));
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT within{};
        UnionRect(&within, &monitor.rcWork, &placed);
        print(std::string("on the screen\t") +
              (EqualRect(&within, &monitor.rcWork) ? "yes" : "no"));
        print(std::string("main window enabled\t") + (IsWindowEnabled(window) ? "yes" : "no"));
    } else if (command == "history-close" && argc >= 4) {
        HWND history = historyWindow(window);
        if (!history)
            fail("no History window");
        const std::string how = argv[2];
        if (how == "closebox") {
            PostMessageW(history, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (how == "escape") {
            PostMessageW(history, WM_KEYDOWN, VK_ESCAPE, 1);
            PostMessageW(history, WM_KEYUP, VK_ESCAPE, LPARAM(1) | LPARAM(3) << 30);
        } else {
            fail("no way to close called " + how);
        }
        if (!waitFor(secondsArg(argv, 3, argc), [&] { return !IsWindow(history); }))
            fail("the History window stayed");
        print("history gone");
    } else if (command == "dialog") {
        HWND dialog = nullptr;
        if (!waitFor(secondsArg(argv, 2, argc),
                     [&] { return (dialog = aboutWindow(window)) != nullptr; }))
            fail("no dialog");
        print("caption\t" + textOf(dialog));
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t kind[32] = {};
            GetClassNameW(child, kind, 32);
            const std::string text = textOf(child);
            if (IsWindowVisible(child) && !text.empty())
                print(toUtf8(kind) + "\t" + text);
        }
        print(std::string("main window enabled\t") + (IsWindowEnabled(window) ? "yes" : "no"));
    } else if (command == "dialog-close" && argc >= 3) {
        HWND dialog = aboutWindow(window);
        if (!dialog)
            fail("no dialog");
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        if (!waitFor(secondsArg(argv, 2, argc), [&] { return !IsWindow(dialog); }))
            fail("the dialog stayed");
        print("dialog gone");
    } else if (command == "about-close" && argc >= 4) {
        HWND about = aboutWindow(window);
        const std::string how = argv[2];
        // The user's keys may have closed it before this looked.
        if (!about && how == "wait") {
            print("about gone");
            return 0;
        }
        if (!about)
            fail("no About window");
        if (how == "ok")
            PostMessageW(GetDlgItem(about, Win32AboutWindow::OkId), BM_CLICK, 0, 0);
        else if (how == "closebox")
            PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (how == "enter" || how == "escape") {
            const WPARAM key = how == "enter" ? VK_RETURN : VK_ESCAPE;
            HWND focus = GetDlgItem(about, Win32AboutWindow::OkId);
            PostMessageW(focus, WM_KEYDOWN, key, 1);
            PostMessageW(focus, WM_KEYUP, key, LPARAM(1) | LPARAM(3) << 30);
        } else if (how != "wait")
            fail("no way to close called " + how);
        if (!waitFor(secondsArg(argv, 3, argc), [&] { return !IsWindow(about); }))
            fail("the About window stayed");
        print("about gone");
    } else {
        fail("unknown command or missing arguments: " + command);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
