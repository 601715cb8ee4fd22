/*
 * Shows a modal Windows message box with the given text, title and icon, and returns when the user
 * has closed it.
 */
#include "Win32MessageBox.h"

#include "Utf16.h"

namespace quellmoor::window_win32 {

UINT Win32MessageBox::styleFor(Icon icon, bool systemModal) {
    UINT style = MB_OK | (systemModal ? MB_SYSTEMMODAL : MB_APPLMODAL);
    if (icon == Icon::Warning)
        style |= MB_ICONWARNING;
    else if (icon == Icon::Critical)
        style |= MB_ICONERROR;
    return style;
}

void Win32MessageBox::show(const std::string& text, const std::string& title, Icon icon,
                           bool systemModal) {
    const std::wstring caption = toUtf16(title.empty() ? applicationTitle_ : title);
    // An owner already destroyed is replaced by none, so that a box can still appear after the
    // main window has gone.
    MessageBoxW(IsWindow(owner_) ? owner_ : nullptr, toUtf16(text).c_str(), caption.c_str(),
                styleFor(icon, systemModal));
}

} // namespace quellmoor::window_win32
