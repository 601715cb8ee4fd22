#pragma once

#include "EventLoop.h"

namespace quellmoor::platform {

// The services' waits on Qt's event loop of the calling thread, for the programs that run it:
// descriptors through QSocketNotifier, timers through QTimer. Qt's loop is run and ended as
// ever (QCoreApplication::exec, QEventLoop).
class QtEventLoop : public EventLoop {
public:
    std::unique_ptr<Watch> watch(int descriptor, Readiness readiness,
                                 std::function<void()> ready) override;
    std::unique_ptr<SingleShotTimer> makeTimer() override;
};

} // namespace quellmoor::platform
