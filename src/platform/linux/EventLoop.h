#pragma once

#include "platform/SingleShotTimer.h"

#include <functional>
#include <memory>

namespace quellmoor::platform {

// What a program's event loop gives the services that wait on the system: a call when a file
// descriptor is ready, and timers. Each program brings its own loop: the window Qt's, the
// command line one of its own.
class EventLoop {
public:
    enum class Readiness { Readable, Writable };

    // The loop calls its callback while the descriptor stays ready (the readiness is level,
    // not edge) until the watch is destroyed, which may happen inside that very callback.
    class Watch {
    public:
        virtual ~Watch() = default;
        // A disabled watch keeps its descriptor but is not called until enabled again.
        virtual void setEnabled(bool enabled) = 0;
    };

    virtual ~EventLoop() = default;
    // The descriptor stays the caller's and must stay open while the watch lives.
    [[nodiscard]] virtual std::unique_ptr<Watch> watch(int descriptor, Readiness readiness,
                                                       std::function<void()> ready) = 0;
    [[nodiscard]] virtual std::unique_ptr<SingleShotTimer> makeTimer() = 0;
};

} // namespace quellmoor::platform
