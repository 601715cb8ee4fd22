#pragma once

// One pass of event processing: handle what is waiting, and if nothing is, sleep until
// something arrives or maxWaitMs has passed, whichever comes first.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void processEvents(int maxWaitMs) = 0;
};
