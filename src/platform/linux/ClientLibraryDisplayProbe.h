#pragma once

#include "platform/DisplayProbe.h"

namespace quellmoor::platform {

// Connects to the display through the window system's own client library (libwayland-client,
// libxcb), so that it reads the environment exactly as Qt's plugins do: WAYLAND_DISPLAY with
// its default and the runtime folder, DISPLAY with its host, screen and authority file. The
// libraries are opened only for the question, which keeps them out of a command-line sync.
// A missing library counts as a display that cannot be reached: Qt's plugin needs it too.
// The platform plugins are read from their files' metadata, as Qt finds them, without loading
// any of them.
class ClientLibraryDisplayProbe : public DisplayProbe {
public:
    bool canConnect(WindowSystem system) const override;
    std::vector<std::string> qtPlatformPlugins() const override;
};

} // namespace quellmoor::platform
