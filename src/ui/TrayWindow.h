#pragma once

#include <any>
#include <string>

namespace quellmoor::ui {

// What the tray logic does with the main window.
class TrayWindow {
public:
    enum class State { Normal = 0, Minimised = 1 };

    virtual ~TrayWindow() = default;
    // In UTF-8.
    virtual std::string caption() const = 0;
    // The window's picture, handed on to the tray as it is (see NotifyIconData).
    virtual std::any icon() const = 0;
    // Makes the hidden window visible again, in the state it had when hidden, with its
    // task-bar entry: a shown window has one on Linux desktops.
    virtual void show() = 0;
    // The window stays, with its texts and timers; it is only no longer seen, and its
    // task-bar entry goes with it.
    virtual void hide() = 0;
    virtual State windowState() const = 0;
    // Setting the state of a hidden window does not show it.
    virtual void setWindowState(State state) = 0;
    // tmrTime: while it is off the running clock stands still.
    virtual void setClockTimerEnabled(bool enabled) = 0;
    // Shows the tray menu at the pointer and returns once the menu has closed; the item the
    // user picked has run by then.
    virtual void popUpTrayMenu() = 0;
};

} // namespace quellmoor::ui
