#pragma once

#include "platform/EventPump.h"

// One pass of the Qt event loop of the calling thread. A pass with nothing to do sleeps in
// the event dispatcher until an event arrives or a timer set at maxWaitMs fires, so a loop
// of passes costs nothing while nothing happens. Handlers run inside a pass may start passes
// of their own.
class QtEventPump : public EventPump {
public:
    void processEvents(int maxWaitMs) override;
};
