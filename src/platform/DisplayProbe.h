#pragma once

namespace quellmoor::platform {

// Whether the display that the environment names for a window system can be reached, asked
// the way that window system's Qt platform plugin would connect to it.
class DisplayProbe {
public:
    enum class WindowSystem { Wayland, X11 };

    virtual ~DisplayProbe() = default;
    virtual bool canConnect(WindowSystem system) const = 0;
};

} // namespace quellmoor::platform
