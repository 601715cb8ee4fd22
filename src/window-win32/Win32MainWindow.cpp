/*
 * Builds the program's main window from the WindowLayout tables and turns its Win32 messages into
 * signals. Messages enter through the static procedure, which finds the object in the window's
 * user data and hands them to handle; button clicks, menu choices, ticks, minimising and closing
 * leave as signals. A control's position in Layout::Controls is its key throughout: it gives both
 * its number and its slot in controls_. Sizes and fonts depend on dpi_, so a change of resolution
 * runs the same font and layout steps as the constructor. hwnd_ becomes null when the window is
 * destroyed, which may be before the object goes.
 */
#include "Win32MainWindow.h"

#include "Utf16.h"

#include "base/Translate.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quellmoor::window_win32 {

namespace Layout = WindowLayout;

namespace {

// Control numbers count up from 100 and menu numbers from 1000, so the two ranges stay apart for
// up to 900 controls.
constexpr UINT FirstControlId = 100;
constexpr UINT FirstMenuId = 1000;
constexpr UINT_PTR TimeTimerId = 1;
constexpr UINT_PTR UpdateTimerId = 2;
// There is no sizing border and no maximise box, so the user cannot resize the window.
// windowSizeForClient measures with these same styles: a style changed only at creation would make
// the client area come out wrong.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WindowExStyle = 0;

std::wstring shown(std::string_view text) {
    return toUtf16(base::tr(text));
}

// The reported length leaves out the terminator, so the buffer has one unit more: four characters
// need five. The text is then cut to what was really copied, since the reported length may be too
// large.
std::string windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::wstring text(std::size_t(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(std::size_t(std::max(copied, 0)));
    return toUtf8(text);
}

// A name that is not in the table ends the program. The index found is good for Layout::Controls,
// controls_ and controlId alike.
std::size_t controlIndex(std::string_view name) {
    const auto found =
        std::find_if(Layout::Controls.begin(), Layout::Controls.end(),
                     [name](const Layout::Control& control) { return control.name == name; });
    if (found == Layout::Controls.end())
        std::abort();
    return std::size_t(found - Layout::Controls.begin());
}

// The controls in the order they are made. Made first is topmost, so the labels come before
// the frames they sit on; the buttons come last, in their tab order, which the keyboard
// follows.
std::vector<std::size_t> creationOrder() {
    std::vector<std::size_t> order;
    // One pass for each kind puts all labels ahead of all frames, whatever their order in the
    // table.
    for (const auto kind : {Layout::ControlKind::Label, Layout::ControlKind::Frame}) {
        for (std::size_t index = 0; index < Layout::Controls.size(); ++index) {
            if (Layout::Controls[index].kind == kind)
                order.push_back(index);
        }
    }
    std::vector<std::size_t> buttons;
    for (std::size_t index = 0; index < Layout::Controls.size(); ++index) {
        if (Layout::Controls[index].kind == Layout::ControlKind::CommandButton)
            buttons.push_back(index);
    }
    // Indices are sorted, not controls, so that each button can still be found in the table. Two
    // buttons with the same tabIndex would come in no defined order.
    std::sort(buttons.begin(), buttons.end(), [](std::size_t a, std::size_t b) {
        return Layout::Controls[a].tabIndex < Layout::Controls[b].tabIndex;
    });
    order.insert(order.end(), buttons.begin(), buttons.end());
    return order;
}

// Frames and command buttons share the BUTTON class; only their styles tell them apart.
const wchar_t* classOf(Layout::ControlKind kind) {
    return kind == Layout::ControlKind::Label ? L"STATIC" : L"BUTTON";
}

DWORD styleOf(const Layout::Control& control) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    switch (control.kind) {
    case Layout::ControlKind::Frame:
        return child | BS_GROUPBOX;
    case Layout::ControlKind::Label:
        // What the sync writes is shown as it is: an ampersand is no access key here.
        return child | SS_NOPREFIX | (control.centred ? SS_CENTER : SS_LEFT);
    // Only command buttons are tab stops, so Tab passes over the labels and frames.
    case Layout::ControlKind::CommandButton:
        return child | WS_TABSTOP | BS_PUSHBUTTON;
    }
    return child;
}

// The caller owns the font and must delete it. The face is copied into a string because a view
// need not end in a null, which CreateFontW needs.
HFONT makeFont(std::wstring_view face, UINT dpi, bool italic) {
    // The default character set, not the ANSI one: the labels show zone names and dates in
    // any script.
    return CreateFontW(Layout::fontHeightInPixels(int(dpi)), 0, 0, 0, FW_NORMAL, italic, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, std::wstring(face).c_str());
}

// The class name alone is not enough, as a frame is a BUTTON too: the type bits of the style must
// say push button.
bool isButton(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"BUTTON") == 0 &&
           (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON;
}

} // namespace

UINT controlId(std::size_t index) {
    return FirstControlId + UINT(index);
}

// onCommand undoes this sum and uses the result as an index into Layout::Menus, so an item's
// numeric value must equal its entry's position there.
UINT menuId(Layout::MenuItem item) {
    return FirstMenuId + UINT(item);
}

bool MenuCheckMark::isChecked() const {
    return (GetMenuState(menu_, id_, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void MenuCheckMark::setChecked(bool checked) {
    CheckMenuItem(menu_, id_, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// With no callback given, the ticks come as WM_TIMER messages carrying id_, which handle sorts
// into the two tick signals. If Windows grants no timer, isActive stays false.
void WindowTimer::start() {
    // Setting a timer the window already has starts its period over.
    active_ = SetTimer(window_, id_, period_, nullptr) != 0;
}

// A tick already in the message queue is not taken back, so one more may arrive after this.
void WindowTimer::stop() {
    KillTimer(window_, id_);
    active_ = false;
}

Win32MainWindow::Win32MainWindow(HINSTANCE instance) : instance_(instance) {
    // The manifest asks for Common Controls 6; they are loaded before the first control.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // A window class can be registered only once under its name, so the static runs this for the
    // first window and later ones reuse the result.
    static const bool registered = [instance] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Win32MainWindow::procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = ClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered)
        std::abort();
    // Passing this lets procedure store the object and set hwnd_ while the call is still running,
    // so that messages sent during creation already find them. The size stays zero until
    // applyLayout.
    hwnd_ = CreateWindowExW(WindowExStyle, ClassName, L"", WindowStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
    if (!hwnd_)
        std::abort();
    dpi_ = GetDpiForWindow(hwnd_);
    if (dpi_ == 0)
        dpi_ = Layout::FallbackDpi;
    // Fonts come before the controls, which are given them as they are made, and both need dpi_ to
    // be settled.
    makeFonts();
    buildControls();
    buildMenus();
    applyLayout();
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, LPARAM(largeIcon()));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, LPARAM(smallIcon()));
    // Both timers need the finished window. Only the clock starts here; the update timer waits for
    // whoever uses tmrUpdate().
    tmrTime_ = std::make_unique<WindowTimer>(hwnd_, TimeTimerId, Layout::TimeTickMs);
    tmrUpdate_ = std::make_unique<WindowTimer>(hwnd_, UpdateTimerId, Layout::UpdateTickMs);
    tmrTime_->start();
}

// With the user data cleared, the messages of DestroyWindow no longer reach handle: no signal
// fires and no quit message is posted from a half-destroyed object. That is why the property is
// removed here as well as under WM_DESTROY. After close() hwnd_ is null and this part is skipped.
Win32MainWindow::~Win32MainWindow() {
    if (hwnd_) {
        RemovePropW(hwnd_, TrayMenuProperty);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    // The menu bar goes with the window it is attached to, but the tray menu is attached to none
    // and must be destroyed by hand.
    if (trayMenu_)
        DestroyMenu(trayMenu_);
    if (windowFont_)
        DeleteObject(windowFont_);
    if (labelFont_)
        DeleteObject(labelFont_);
}

// Every control gets its new font before the old ones are deleted, so none is left drawing with a
// deleted font.
void Win32MainWindow::makeFonts() {
    HFONT oldWindow = windowFont_;
    HFONT oldLabel = labelFont_;
    windowFont_ = makeFont(Layout::WindowFontFace, dpi_, false);
    labelFont_ = makeFont(Layout::LabelFontFace, dpi_, false);
    for (std::size_t index = 0; index < controls_.size(); ++index) {
        // On the constructor's call no control exists yet, and the loop only passes over empty
        // slots.
        if (!controls_[index])
            continue;
        HFONT font =
            Layout::Controls[index].font == Layout::FontRole::Label ? labelFont_ : windowFont_;
        SendMessageW(controls_[index], WM_SETFONT, WPARAM(font), TRUE);
    }
    if (oldWindow)
        DeleteObject(oldWindow);
    if (oldLabel)
        DeleteObject(oldLabel);
}

void Win32MainWindow::buildControls() {
    for (const std::size_t index : creationOrder()) {
        const Layout::Control& control = Layout::Controls[index];
        // The handle is stored under the table index, not the order of creation, so lookups by
        // name and number agree. Size and place stay zero until applyLayout.
        controls_[index] = CreateWindowExW(
            0, classOf(control.kind), shown(control.caption).c_str(), styleOf(control), 0, 0, 0, 0,
            hwnd_, reinterpret_cast<HMENU>(UINT_PTR(controlId(index))), instance_, nullptr);
        HFONT font = control.font == Layout::FontRole::Label ? labelFont_ : windowFont_;
        SendMessageW(controls_[index], WM_SETFONT, WPARAM(font), FALSE);
    }
}

void Win32MainWindow::buildMenus() {
    menuBar_ = CreateMenu();
    std::map<MenuItem, HMENU> menus;
    for (const Layout::MenuEntry& entry : Layout::Menus) {
        // A parent must stand before its children in Layout::Menus and be a menu itself; otherwise
        // at() throws.
        HMENU parent = entry.parent ? menus.at(*entry.parent) : menuBar_;
        const std::wstring caption = shown(entry.caption);
        const UINT id = menuId(entry.item);
        switch (entry.kind) {
        case Layout::MenuKind::BarMenu:
        case Layout::MenuKind::SubMenu: {
            HMENU menu = CreatePopupMenu();
            // Once appended, the popup belongs to its parent and is destroyed with it.
            AppendMenuW(parent, MF_POPUP | MF_STRING, UINT_PTR(menu), caption.c_str());
            menus.emplace(entry.item, menu);
            break;
        }
        // This menu is appended to no parent, so it stays out of the bar, while its children still
        // find it through the map.
        case Layout::MenuKind::HiddenMenu:
            trayMenu_ = CreatePopupMenu();
            menus.emplace(entry.item, trayMenu_);
            break;
        case Layout::MenuKind::Item:
            AppendMenuW(parent, MF_STRING, id, caption.c_str());
            break;
        case Layout::MenuKind::CheckableItem:
            AppendMenuW(parent, MF_STRING | MF_UNCHECKED, id, caption.c_str());
            checkMarks_.emplace(entry.item, std::make_unique<MenuCheckMark>(parent, id));
            break;
        case Layout::MenuKind::Separator:
            AppendMenuW(parent, MF_SEPARATOR, id, nullptr);
            break;
        }
    }
    SetMenu(hwnd_, menuBar_);
    SetPropW(hwnd_, TrayMenuProperty, trayMenu_);
}

SIZE Win32MainWindow::windowSizeForClient() const {
    const Layout::PixelRect client =
        Layout::toPixels({0, 0, Layout::ClientWidthTwips, Layout::ClientHeightTwips}, int(dpi_));
    // The client area starts at 0,0, so the frame pushes the left and top edges below zero and the
    // size must be taken as a difference. A client width of 400 with borders of 8 gives -8 to 408,
    // which is 416. TRUE adds the height of one menu row.
    RECT outer{0, 0, client.width, client.height};
    AdjustWindowRectExForDpi(&outer, WindowStyle, TRUE, WindowExStyle, dpi_);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// Places the controls and sizes the window for the current dpi_, leaving the window's position and
// the stacking order alone.
void Win32MainWindow::applyLayout() {
    for (std::size_t index = 0; index < controls_.size(); ++index) {
        const Layout::PixelRect place =
            Layout::toPixels(Layout::inClientArea(Layout::Controls[index]), int(dpi_));
        SetWindowPos(controls_[index], nullptr, place.left, place.top, place.width, place.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const SIZE size = windowSizeForClient();
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The line is drawn by the window itself, at a place that depends on dpi_, so the old one must
    // be erased and painted anew.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

HWND Win32MainWindow::control(std::string_view name) const {
    return controls_[controlIndex(name)];
}

void Win32MainWindow::setCaption(const std::string& caption) {
    SetWindowTextW(hwnd_, toUtf16(caption).c_str());
}

// The field's numeric value picks the label's name from LabelOfField, so the table must follow the
// order of Field. The text is shown as given, without translation.
void Win32MainWindow::setText(Field field, const std::string& text) {
    SetWindowTextW(control(Layout::LabelOfField[std::size_t(field)]), toUtf16(text).c_str());
}

std::string Win32MainWindow::text(Field field) const {
    return windowText(control(Layout::LabelOfField[std::size_t(field)]));
}

void Win32MainWindow::setSyncCaption(const std::string& caption) {
    SetWindowTextW(control("cmdSync"), toUtf16(caption).c_str());
}

std::string Win32MainWindow::syncCaption() const {
    return windowText(control("cmdSync"));
}

std::string Win32MainWindow::caption() const {
    return windowText(hwnd_);
}

// The value must hold exactly an HICON: Win32TrayIcon::add asks for that type and shows no icon
// for any other.
std::any Win32MainWindow::icon() const {
    return smallIcon();
}

HICON Win32MainWindow::largeIcon() const {
    return icons_.largeIcon(dpi_);
}

HICON Win32MainWindow::smallIcon() const {
    return icons_.smallIcon(dpi_);
}

// SW_SHOW would bring a minimised window back still minimised, so a wait for the normal state is
// turned into SW_RESTORE. The flag is read before it is cleared, and serves for one showing only.
void Win32MainWindow::show() {
    const bool restore = normalWhenShown_ && IsIconic(hwnd_);
    normalWhenShown_ = false;
    ShowWindow(hwnd_, restore ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(hwnd_);
}

void Win32MainWindow::hide() {
    ShowWindow(hwnd_, SW_HIDE);
}

// A waiting change to normal counts as done: a window minimised, hidden and then set to normal
// reports Normal although Windows still has it as an icon.
ui::TrayWindow::State Win32MainWindow::windowState() const {
    return IsIconic(hwnd_) && !normalWhenShown_ ? State::Minimised : State::Normal;
}

void Win32MainWindow::setWindowState(State state) {
    if (!IsWindowVisible(hwnd_)) {
        // Showing the window would be the only way to change its state now: the change waits
        // until it is shown.
        normalWhenShown_ = state == State::Normal;
        return;
    }
    normalWhenShown_ = false;
    // Nothing happens when the state is already right. Minimising from here comes back as WM_SIZE,
    // so windowMinimised fires just as it does for the user's own click.
    if ((state == State::Minimised) != bool(IsIconic(hwnd_)))
        ShowWindow(hwnd_, state == State::Minimised ? SW_MINIMIZE : SW_RESTORE);
}

void Win32MainWindow::setClockTimerEnabled(bool enabled) {
    if (enabled)
        tmrTime_->start();
    else
        tmrTime_->stop();
}

void Win32MainWindow::popUpTrayMenu() {
    POINT pointer{};
    GetCursorPos(&pointer);
    // Without the foreground the menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(hwnd_);
    // TPM_RETURNCMD makes the call wait and return the chosen item's number instead of sending
    // WM_COMMAND; zero means that nothing was chosen. The number is then given to onCommand with a
    // zero lParam, which marks it as a menu choice.
    const UINT chosen =
        UINT(TrackPopupMenuEx(trayMenu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, pointer.x,
                              pointer.y, hwnd_, nullptr));
    // This harmless message completes the switch to the foreground; without it the menu may vanish
    // at once the next time it is opened.
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    // The item runs before the call returns, as the tray logic expects.
    if (chosen != 0)
        onCommand(MAKEWPARAM(chosen, 0), 0);
}

// Marks are made only in buildMenus and never removed, so the reference stays good as long as the
// window object.
ui::CheckMark& Win32MainWindow::checkMark(MenuItem item) {
    const auto found = checkMarks_.find(item);
    if (found == checkMarks_.end())
        std::abort();
    return *found->second;
}

void Win32MainWindow::showFirstTime() {
    const SIZE size = windowSizeForClient();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // Adding work.left keeps the window right when the usable area does not start at zero. For an
    // area from 100 to 1900 and a window 400 wide, left is 100 + 1400 / 2 = 800.
    const int left = work.left + (work.right - work.left - size.cx) / 2;
    const int top = work.top + (work.bottom - work.top - size.cy) / 2;
    SetWindowPos(hwnd_, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    SetFocus(control("cmdSync"));
}

// The flag is set before the signal, so a listener that calls close() again, or a second WM_CLOSE,
// returns at once and closeRequested fires only once. DestroyWindow then runs WM_DESTROY, which
// ends the message loop, and WM_NCDESTROY, which clears hwnd_.
void Win32MainWindow::close() {
    if (closing_ || !hwnd_)
        return;
    closing_ = true;
    closeRequested();
    DestroyWindow(hwnd_);
}

bool Win32MainWindow::takesDialogMessage(MSG& message) {
    if (!hwnd_)
        return false;
    // Return and Enter press the button that has the focus, as Space does; a held key's
    // repeats are no further presses.
    const bool firstPress = (message.lParam & (LPARAM(1) << 30)) == 0;
    // Bit 30 of lParam says whether the key was already down: 0x001C0001 is a first Enter,
    // 0x401C0001 a repeat. BM_CLICK makes the button send BN_CLICKED, so the press reaches
    // onCommand like a mouse click. Other messages go on to IsDialogMessageW.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && firstPress &&
        GetParent(message.hwnd) == hwnd_ && isButton(message.hwnd)) {
        SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    return IsDialogMessageW(hwnd_, &message) != 0;
}

LRESULT CALLBACK Win32MainWindow::procedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // handle works with hwnd_ and not with the window passed in, so both links must be in
        // place before any message gets that far.
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(creation->lpCreateParams));
        static_cast<Win32MainWindow*>(creation->lpCreateParams)->hwnd_ = window;
    }
    auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages come before WM_NCCREATE, and others after the destructor has cut the link;
    // they get the default treatment.
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // This is the last message a window gets. Cutting both links here keeps the object from using
    // a dead handle.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT Win32MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        onCommand(wParam, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == TimeTimerId)
            clockTicked();
        else if (wParam == UpdateTimerId)
            updateTicked();
        return 0;
    case WM_SIZE:
        onSize(wParam);
        return 0;
    case WM_ACTIVATE:
        // A minimised window takes no focus into its controls.
        keepFocus(LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0);
        return 0;
    // Labels get the window's own background. The brush belongs to the system and must not be
    // deleted.
    case WM_CTLCOLORSTATIC:
        SetBkColor(HDC(wParam), GetSysColor(COLOR_BTNFACE));
        SetTextColor(HDC(wParam), GetSysColor(COLOR_BTNTEXT));
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
    case WM_PAINT:
        paintLine1();
        return 0;
    case WM_DPICHANGED:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    // The default handling would destroy the window without closeRequested, so the message stops
    // here.
    case WM_CLOSE:
        close();
        return 0;
    case WM_DESTROY:
        RemovePropW(hwnd_, TrayMenuProperty);
        KillTimer(hwnd_, TimeTimerId);
        KillTimer(hwnd_, UpdateTimerId);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

void Win32MainWindow::onCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // A control sends its handle in lParam, while a menu choice has zero there; the tray menu's
    // call relies on this.
    if (lParam != 0) {
        if (HIWORD(wParam) != BN_CLICKED)
            return;
        if (id == controlId(controlIndex("cmdSync")))
            syncClicked();
        else if (id == controlId(controlIndex("cmdQuit")))
            quitClicked();
        return;
    }
    // Numbers outside the table are dropped, such as the IDCANCEL that Esc sends. Number 1003
    // becomes entry 3.
    if (id < FirstMenuId || id >= FirstMenuId + Layout::Menus.size())
        return;
    const Layout::MenuEntry& entry = Layout::Menus[id - FirstMenuId];
    // Menus that hold others and separators are no commands.
    if (entry.kind == Layout::MenuKind::Item || entry.kind == Layout::MenuKind::CheckableItem)
        menuChosen(entry.item);
}

// A window that is no dialog forgets its focused control when it loses the foreground: it is
// noted then and given back on return, Sync's until the user has moved it.
void Win32MainWindow::keepFocus(bool active) {
    if (!active) {
        // Only a direct child is noted; with the focus anywhere else the earlier note stays.
        HWND focus = GetFocus();
        if (focus && GetParent(focus) == hwnd_)
            focusWhenActive_ = focus;
        return;
    }
    SetFocus(focusWhenActive_ ? focusWhenActive_ : control("cmdSync"));
}

void Win32MainWindow::onSize(WPARAM kind) {
    if (kind == SIZE_MINIMIZED) {
        // Windows may report the minimised size more than once, but the signal fires once until
        // the window is restored. The flag is set first, so a listener that changes the window
        // cannot set it off again.
        if (!minimised_) {
            minimised_ = true;
            windowMinimised();
        }
    } else if (kind == SIZE_RESTORED) {
        minimised_ = false;
    }
}

// dpi_ must change first, as every later step reads it. Of the suggested rectangle only the corner
// is used; the size is worked out from the layout, so that it fits the controls exactly.
void Win32MainWindow::onDpiChanged(UINT dpi, const RECT& suggested) {
    dpi_ = dpi == 0 ? Layout::FallbackDpi : dpi;
    makeFonts();
    applyLayout();
    const SIZE size = windowSizeForClient();
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, LPARAM(largeIcon()));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, LPARAM(smallIcon()));
}

void Win32MainWindow::paintLine1() {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint also mark the area as painted; without them Windows would keep
    // sending WM_PAINT.
    HDC dc = BeginPaint(hwnd_, &paint);
    const Layout::PixelRect line = Layout::line1InPixels(int(dpi_));
    // A RECT's right and bottom edges are not filled: left 10 and width 5 give 15, which paints
    // pixels 10 to 14.
    const RECT area{line.left, line.top, line.left + line.width, line.top + line.height};
    const int grey = Layout::Line1Grey;
    HBRUSH brush = CreateSolidBrush(RGB(grey, grey, grey));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    EndPaint(hwnd_, &paint);
}

int runMessageLoop(Win32MainWindow& window) {
    MSG message;
    // GetMessageW gives 0 for the quit message and -1 for an error, and both end the loop. The
    // null window takes in messages for every window of this thread.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.takesDialogMessage(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}

} // namespace quellmoor::window_win32
