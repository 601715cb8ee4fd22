#pragma once

#include "base/QtTextBridge.h"
#include "ui/TrayIcon.h"
#include "ui/TrayWindow.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

namespace quellmoor::ui {
// Test reports name the activation.
inline char* toString(TrayIcon::Activation activation) {
    return qstrdup(std::string(activationName(activation)).c_str());
}
} // namespace quellmoor::ui

namespace quellmoor::fakes {

// The notification area: at most one icon, as QSystemTrayIcon keeps it.
class FakeTrayIcon : public ui::TrayIcon {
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

    bool available = true;
    bool present = false;
    // Whether the notification area shows an icon it was given.
    bool inView = true;
    ui::NotifyIconData shown;
    QString shownTip() const { return base::fromUtf8(shown.szTip); }
    // The picture as FakeTrayWindow makes it; empty for any other kind.
    QString shownPicture() const {
        const auto* picture = std::any_cast<QString>(&shown.hIcon);
        return picture ? *picture : QString();
    }
    int adds = 0;
    int removes = 0;
};

// The main window; a minimised window is still visible, as in Qt. Its task-bar entry comes
// and goes with the window, as on Linux desktops.
class FakeTrayWindow : public ui::TrayWindow {
public:
    std::string caption() const override { return base::toUtf8(caption_); }
    std::any icon() const override { return QStringLiteral("clock picture"); }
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

    QString caption_ = QStringLiteral("Quellmoor v3.7");
    bool visible = true;
    bool clockTimer = true;
    State state = State::Normal;
    int shows = 0;
    int menus = 0;
    std::function<void()> onMenu;
};

} // namespace quellmoor::fakes
