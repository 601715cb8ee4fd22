#pragma once

#include "platform/SingleShotTimer.h"
#include "ui/TrayIcon.h"
#include "ui/TrayWindow.h"

#include <functional>

namespace quellmoor::view {

struct MainWindowTrayServices {
    ui::TrayIcon& tray;
    ui::TrayWindow& window;
    // The Sync button's command, called exactly as the button calls it.
    std::function<void()> cmdSync_Click;
    // Runs out a moment after the window went into the tray, to look whether its icon is seen.
    platform::SingleShotTimer& iconCheck;
};

// The main window's life in the notification area: minimising hides it there, the icon
// brings it back or opens the tray menu, and the tray menu's Open and Sync.
//
// TrayBusy is the one re-entry guard. It is held while the tray action of a click on the icon
// runs, including the tray menu that the action opens, and while an item of the tray menu
// runs; a click that comes meanwhile is decoded and otherwise ignored, and so is an item. The
// items pass through runTrayMenuItem, which holds the guard for them whether they run inside
// the right click's action or after the menu has closed, as when a panel draws the menu itself
// and no click is reported first.
//
// The window is never left hidden behind an icon that nobody sees. A moment after it went into
// the tray the icon is looked for; if the notification area did not show it, the window comes
// back and from then on minimising leaves it on the task bar, until a notification area comes
// or goes.
class MainWindowTray {
public:
    explicit MainWindowTray(const MainWindowTrayServices& services);

    void HideToTray();
    void Form_Resize();
    // The icon's callback: note what the user did, guard, act.
    void TrayIcon_MouseMessage(ui::TrayIcon::Activation activation);
    void mnuOpen_Click();
    void mnuSync_Click();
    void Form_QueryUnload();

    // Every item of the tray menu runs through here.
    void runTrayMenuItem(const std::function<void()>& item);
    // The notification area came or went while the program runs.
    void trayAvailabilityChanged(bool available);

    // How long a notification area is given to show the icon.
    static constexpr int IconCheckMs = 3000;

    bool iconShown() const { return iconShown_; }

    ui::NotifyIconData TrayIconData;
    // What the user did to the icon last, noted also when the guard ignores it.
    ui::TrayIcon::Activation TrayMessage = ui::TrayIcon::Activation::Other;
    bool TrayBusy = false;

private:
    void iconCheckDue();
    void restore();
    void showWindow();
    void removeIcon();

    MainWindowTrayServices s_;
    bool iconShown_ = false;
    // Set while the menu opened by a right click is up.
    bool menuUp_ = false;
    bool menuItemRunning_ = false;
    // The notification area took the icon and did not show it.
    bool iconUnseen_ = false;
    base::Subscription iconCheckDue_;
};

} // namespace quellmoor::view
