#pragma once

#include <string>
#include <vector>

namespace quellmoor::platform {

// Whether the display that the environment names for a window system can be reached, asked
// the way that window system's Qt platform plugin would connect to it.
class DisplayProbe {
public:
    enum class WindowSystem { Wayland, X11 };

    virtual ~DisplayProbe() = default;
    virtual bool canConnect(WindowSystem system) const = 0;
    // The names (keys, in lower case) of the Qt platform plugins installed where Qt looks for
    // them. Qt ends the program with an abort when none of the names it is given is there.
    virtual std::vector<std::string> qtPlatformPlugins() const = 0;
};

} // namespace quellmoor::platform
