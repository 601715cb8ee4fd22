#pragma once

#include "base/Signal.h"
#include "ui/TickSource.h"

namespace quellmoor::fakes {

// A tick source with no clock behind it: it remembers how it was switched, and the test makes
// each tick itself. As a real timer, it gives no tick while it is off.
class HandTickedSource : public ui::TickSource {
public:
    void start() override {
        active = true;
        ++starts;
    }
    void stop() override {
        active = false;
        ++stops;
    }
    bool isActive() const override { return active; }

    // One period has passed: whoever listens hears the tick, if the source is on. Returns
    // whether it was heard.
    bool tick() {
        if (!active)
            return false;
        ticked();
        return true;
    }

    base::Signal<> ticked;
    bool active = false;
    int starts = 0;
    int stops = 0;
};

} // namespace quellmoor::fakes
