/*
 * Runs a modal dialog from a template built in memory that holds little more than a style and a
 * caption. showModal makes the fonts and then blocks in DialogBoxIndirectParamW, which hands the
 * object's pointer to procedure with WM_INITDIALOG. That message builds the controls, places the
 * window and then fills in icons and captions, in this order, because the last step writes into a
 * label the first one made. The fonts are shared by the controls and so are deleted only after the
 * dialog has closed.
 */
#include "Win32AboutWindow.h"

#include "Utf16.h"
#include "Win32MainWindow.h"
#include "WindowLayout.h"
#include "WindowTexts.h"

#include "base/Translate.h"

#include <vector>

namespace quellmoor::window_win32 {

namespace Layout = WindowLayout;

namespace {

constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// A dialog template with no controls of its own: they are made, in pixels, when it opens.
// Templates are read in 16-bit words and must start on a 32-bit boundary.
std::vector<DWORD> emptyTemplate(std::wstring_view title) {
    // The header is 18 bytes, so 9 words, and what follows must start right behind it. Its zeros
    // mean no controls and no size; placeOnScreen gives the real size later.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
    header->style = DialogStyle;
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    words.insert(words.end(), title.begin(), title.end());
    words.push_back(0);
    // Rounds up to whole DWORDs: a title of 5 units makes 9 + 2 + 5 + 1 = 17 words, hence 9 DWORDs
    // with the last half left zero. No font data follows the title, since the style lacks
    // DS_SETFONT.
    std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
    std::copy(words.begin(), words.end(), reinterpret_cast<WORD*>(aligned.data()));
    return aligned;
}

HFONT makeFont(UINT dpi, bool italic) {
    return CreateFontW(Layout::fontHeightInPixels(int(dpi)), 0, 0, 0, FW_NORMAL, italic, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       std::wstring(Layout::LabelFontFace).c_str());
}

RECT toRect(const Layout::PixelRect& place) {
    return {place.left, place.top, place.left + place.width, place.top + place.height};
}

// A control's place is given relative to its frame, but its parent window is the dialog, so the
// frame's origin is added: 120 and 240 twips give 360.
Layout::TwipRect inside(const Layout::TwipRect& frame, const Layout::TwipRect& control) {
    return {frame.left + control.left, frame.top + control.top, control.width, control.height};
}

} // namespace

std::string Win32AboutWindow::aboutText() {
    return std::string(base::tr(AboutTexts::Description)) + std::string(AboutTexts::ReportAddress) +
           std::string(base::tr(AboutTexts::Farewell));
}

void Win32AboutWindow::showModal() {
    // This buffer has to stay alive until the dialog has been created from it.
    const std::vector<DWORD> dialog =
        emptyTemplate(toUtf16(base::tr(AboutTexts::CaptionAtCreation)));
    font_ = makeFont(main_.dpi(), false);
    italicFont_ = makeFont(main_.dpi(), true);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), main_.hwnd(),
                            &Win32AboutWindow::procedure, LPARAM(this));
    DeleteObject(font_);
    DeleteObject(italicFont_);
    font_ = italicFont_ = nullptr;
}

INT_PTR CALLBACK Win32AboutWindow::procedure(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // Only WM_INITDIALOG carries the pointer in lParam. It is not stored, as the other
        // messages handled here do not need the object.
        auto* self = reinterpret_cast<Win32AboutWindow*>(lParam);
        self->buildControls(dialog);
        self->placeOnScreen(dialog);
        self->Form_Load(dialog);
        // OK holds the focus when the window opens.
        SetFocus(GetDlgItem(dialog, OkId));
        // FALSE keeps the dialog manager from moving the focus that was just set.
        return FALSE;
    }
    case WM_COMMAND:
        // OK, Enter, Esc and the close box all end here.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void Win32AboutWindow::buildControls(HWND dialog) {
    const int dpi = int(main_.dpi());
    const auto make = [&](const wchar_t* kind, const std::string& text, DWORD style,
                          const Layout::TwipRect& twips, int id, HFONT font) {
        // The layout's twips become pixels at the main window's DPI, the same DPI the fonts were
        // made for.
        const RECT place = toRect(Layout::toPixels(twips, dpi));
        HWND control = CreateWindowExW(
            0, kind, toUtf16(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
            place.right - place.left, place.bottom - place.top, dialog,
            reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
        // A control made by hand starts with the system font, so it has to be told its own.
        SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
    };
    using namespace Layout::About;
    // Made first, the labels lie above the frame they sit on; OK takes the tab stop.
    make(L"STATIC", {}, SS_RIGHT | SS_NOPREFIX, inside(Frame1Twips, Label1Twips), Label1Id, font_);
    make(L"STATIC", aboutText(), SS_LEFT | SS_NOPREFIX, inside(Frame1Twips, Label3Twips), Label3Id,
         font_);
    make(L"BUTTON", std::string(base::tr(AboutTexts::Frame1)), BS_GROUPBOX, Frame1Twips, Frame1Id,
         italicFont_);
    make(L"BUTTON", std::string(base::tr(AboutTexts::Ok)), BS_DEFPUSHBUTTON | WS_TABSTOP, OkTwips,
         OkId, font_);
}

void Win32AboutWindow::placeOnScreen(HWND dialog) {
    const int dpi = int(main_.dpi());
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main_.hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const Layout::PixelRect client =
        Layout::toPixels({Layout::About::FirstLeftTwips, Layout::About::FirstTopTwips,
                          Layout::About::ClientWidthTwips, Layout::About::ClientHeightTwips},
                         dpi);
    // The layout gives the client area's place relative to a monitor. Shifting it by the monitor's
    // origin makes it a screen position: on a monitor starting at x = 1920, a left of 100 becomes
    // 2020. The frame is then added outwards, so the client area stays at that spot.
    RECT outer = toRect(client);
    OffsetRect(&outer, monitor.rcMonitor.left, monitor.rcMonitor.top);
    AdjustWindowRectExForDpi(&outer, DialogStyle, FALSE, 0, UINT(dpi));
    const RECT& work = monitor.rcWork;
    const Layout::PixelRect kept = Layout::About::keptWithin(
        {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top},
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(dialog, nullptr, kept.left, kept.top, kept.width, kept.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32AboutWindow::Form_Load(HWND dialog) {
    SendMessageW(dialog, WM_SETICON, ICON_BIG, LPARAM(main_.largeIcon()));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, LPARAM(main_.smallIcon()));
    // Replaces the caption the template carried when the dialog was created.
    SetWindowTextW(dialog, toUtf16(main_.caption()).c_str());
    // Read afresh from the main window.
    SetDlgItemTextW(dialog, Label1Id, toUtf16(main_.caption()).c_str());
}

} // namespace quellmoor::window_win32
