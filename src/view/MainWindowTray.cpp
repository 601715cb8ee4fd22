#include "MainWindowTray.h"

#include <cstddef>
#include <string_view>

namespace quellmoor::view {

using State = ui::TrayWindow::State;

namespace {
// The first `count` characters of a UTF-8 text, each kept whole: the cut falls before the
// lead byte of the first character beyond them.
std::string firstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const bool continuation = (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;
        if (!continuation && characters++ == count)
            return std::string(utf8.substr(0, at));
    }
    return std::string(utf8);
}
} // namespace

MainWindowTray::MainWindowTray(const MainWindowTrayServices& services) : s_(services) {
    iconCheckDue_ = s_.iconCheck.timeout.connect([this] { iconCheckDue(); });
}

void MainWindowTray::HideToTray() {
    TrayIconData.hIcon = s_.window.icon();
    TrayIconData.szTip = firstCharacters(s_.window.caption(), ui::TrayIcon::MaxTipLength);
    s_.tray.add(TrayIconData);
    iconShown_ = true;
    s_.window.hide();
    s_.iconCheck.start(std::chrono::milliseconds(IconCheckMs));
}

void MainWindowTray::Form_Resize() {
    if (s_.window.windowState() != State::Minimised)
        return;
    // With no notification area there would be no way back to a hidden window; it stays
    // minimised on the task bar instead.
    if (!s_.tray.isSystemTrayAvailable() || iconUnseen_)
        return;
    HideToTray();
    s_.window.setClockTimerEnabled(false);
    s_.window.setWindowState(State::Normal);
}

void MainWindowTray::TrayIcon_MouseMessage(ui::TrayIcon::Activation activation) {
    TrayMessage = activation;
    if (TrayBusy)
        return;
    TrayBusy = true;
    switch (TrayMessage) {
    case ui::TrayIcon::Activation::Primary:
        restore();
        break;
    case ui::TrayIcon::Activation::MenuRequested:
        // The menu takes the pointer and closes on a click elsewhere by itself, so the window
        // need not be brought forward for it first.
        menuUp_ = true;
        s_.window.popUpTrayMenu();
        menuUp_ = false;
        break;
    default:
        break;
    }
    TrayBusy = false;
}

void MainWindowTray::mnuOpen_Click() {
    restore();
}

void MainWindowTray::mnuSync_Click() {
    showWindow();
    s_.window.setWindowState(State::Normal);
    s_.cmdSync_Click();
}

void MainWindowTray::Form_QueryUnload() {
    removeIcon();
}

void MainWindowTray::runTrayMenuItem(const std::function<void()>& item) {
    if (menuUp_) {
        // An item of the menu that a right click opened: the click's action holds the guard.
        // A screen reader can press several items while the menu stays up, one at a time.
        if (menuItemRunning_)
            return;
        menuItemRunning_ = true;
        item();
        menuItemRunning_ = false;
        return;
    }
    if (TrayBusy)
        return;
    TrayBusy = true;
    item();
    TrayBusy = false;
}

void MainWindowTray::trayAvailabilityChanged(bool available) {
    // Another notification area may show the icon where the last one did not.
    iconUnseen_ = false;
    // An icon in a notification area that has gone cannot be clicked: give the window back.
    if (!available && iconShown_)
        restore();
}

void MainWindowTray::iconCheckDue() {
    // An icon that the user is clicking, or whose menu is running an item, is in view.
    if (!iconShown_ || TrayBusy || s_.tray.isIconSeen())
        return;
    iconUnseen_ = true;
    restore();
}

void MainWindowTray::restore() {
    showWindow();
    removeIcon();
}

// A window that is seen shows the time of day: however it comes back, its clock runs again.
void MainWindowTray::showWindow() {
    s_.window.setClockTimerEnabled(true);
    s_.window.show();
}

void MainWindowTray::removeIcon() {
    s_.tray.remove();
    iconShown_ = false;
}

} // namespace quellmoor::view
