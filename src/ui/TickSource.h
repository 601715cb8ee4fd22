#pragma once

namespace quellmoor::ui {

// A clock that ticks once a period while it is on: the auto-update schedule's one-minute
// timer. The schedule only switches it; whoever wires the program hands each tick to the
// schedule, and tests tick by hand.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Starts the ticks. On a source that is already on, the period starts over: the next tick
    // comes one whole period from now.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

} // namespace quellmoor::ui
