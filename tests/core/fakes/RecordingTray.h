#pragma once

#include "ui/TrayIcon.h"
#include "ui/TrayWindow.h"

#include <any>
#include <functional>
#include <string>

namespace quellmoor::fakes {

// The notification area: at most one icon, as a real one keeps it.
class RecordingTrayIcon : public ui::TrayIcon {
public:
    bool isSystemTrayAvailable() const override { return available; }
    void add(const ui::NotifyIconData& data) override {
        present = true;
        shown = data;
        ++adds;
    }
    void remove() override {
        present = false;
        ++removes;
    }
    bool isIconSeen() const override { return present && inView; }

    // The picture as RecordingTrayWindow makes it; empty for any other kind.
    std::string shownPicture() const {
        const auto* picture = std::any_cast<std::string>(&shown.hIcon);
        return picture ? *picture : std::string();
    }

    bool available = true;
    bool present = false;
    // Whether the notification area shows an icon it was given.
    bool inView = true;
    ui::NotifyIconData shown;
    int adds = 0;
    int removes = 0;
};

// The main window; a minimised window is still visible, as in Qt. Its task-bar entry comes and
// goes with the window, as on Linux desktops.
class RecordingTrayWindow : public ui::TrayWindow {
public:
    std::string caption() const override { return caption_; }
    std::any icon() const override { return std::string("clock picture"); }
    void show() override {
        visible = true;
        ++shows;
    }
    void hide() override { visible = false; }
    State windowState() const override { return state; }
    void setWindowState(State newState) override { state = newState; }
    void setClockTimerEnabled(bool enabled) override { clockTimer = enabled; }
    // The menu is open while onMenu runs: whatever it does happens while the menu is up.
    void popUpTrayMenu() override {
        ++menus;
        if (onMenu)
            onMenu();
    }

    std::string caption_ = "Quellmoor v3.7";
    bool visible = true;
    bool clockTimer = true;
    State state = State::Normal;
    int shows = 0;
    int menus = 0;
    std::function<void()> onMenu;
};

} // namespace quellmoor::fakes
