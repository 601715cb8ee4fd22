#pragma once

#include <windows.h>
// Windows names its call after the seam; here the seam's name wins, the call is MessageBoxW.
#undef MessageBox

#include "ui/MessageBox.h"

#include <string>

namespace quellmoor::window_win32 {

// Message boxes over MessageBoxW, owned by the main window when there is one, so that they
// block it as long as they are up. A box given no title carries the application's.
class Win32MessageBox : public ui::MessageBox {
public:
    Win32MessageBox(HWND owner, std::string applicationTitle)
        : owner_(owner), applicationTitle_(std::move(applicationTitle)) {}

    void show(const std::string& text, const std::string& title = {}, Icon icon = Icon::None,
              bool systemModal = false) override;

    // MessageBoxW's style for these settings.
    static UINT styleFor(Icon icon, bool systemModal);

private:
    HWND owner_;
    std::string applicationTitle_;
};

} // namespace quellmoor::window_win32
