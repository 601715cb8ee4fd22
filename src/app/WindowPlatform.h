#pragma once

#include "platform/DisplayProbe.h"

#include <string>

namespace quellmoor::app {

// The environment variables that say where a window can be shown, as the bytes they hold.
struct DisplayEnvironment {
    // QT_QPA_PLATFORM: the user's own choice of Qt platform plugins, tried in order.
    std::string qtPlatform;
    std::string waylandDisplay;
    std::string x11Display;

    static DisplayEnvironment ofThisProcess();
};

// The Qt platform the window is shown on, chosen before Qt is started: Qt ends the program
// with an abort when its platform cannot connect to its display.
struct WindowPlatform {
    bool reachable = false;
    // The plugin to ask Qt for. Empty leaves the choice to Qt: the user has made it.
    std::string qtPlatform;
    // When nothing can be reached: one line that says so (UTF-8).
    std::string problem;

    // The user's QT_QPA_PLATFORM always wins. Otherwise X11 comes first, in a Wayland session
    // through XWayland: a Wayland compositor never tells a window that it has been minimised,
    // and minimising is what takes the window into the notification area. Wayland is next.
    static WindowPlatform choose(const DisplayEnvironment& environment,
                                 const platform::DisplayProbe& probe);
};

} // namespace quellmoor::app
