/*
 * Adapts FrmMain to the ui::TrayWindow interface, through which its visibility, minimised state,
 * clock timer and tray menu are driven.
 */
#pragma once

#include "ui/TrayWindow.h"

namespace quellmoor::window {

class FrmMain;

// The main window as the tray logic sees it.
class WidgetTrayWindow : public ui::TrayWindow {
public:
    explicit WidgetTrayWindow(FrmMain& window) : window_(window) {}

    std::string caption() const override;
    std::any icon() const override;
    void show() override;
    void hide() override;
    State windowState() const override;
    void setWindowState(State state) override;
    void setClockTimerEnabled(bool enabled) override;
    void popUpTrayMenu() override;

private:
    // Held by reference, so the window must outlive this object.
    FrmMain& window_;
};

} // namespace quellmoor::window
