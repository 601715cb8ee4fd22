#pragma once

#include "EventLoop.h"

#include "platform/RunLoop.h"

#include <memory>

namespace quellmoor::platform {

// An event loop of poll(2) over the watched descriptors, with timers on the monotonic clock,
// for a program that runs without Qt. One thread: every call is made on the thread that runs
// it. A callback may add or end watches and timers, start timers over or quit: a watch or a
// timer ended (or a timer stopped) in a callback is not called afterwards, not even in the
// same round.
//
// Watches and timers may outlive the loop; they are then never called again.
class PollEventLoop : public EventLoop, public RunLoop {
public:
    PollEventLoop();
    ~PollEventLoop() override;
    PollEventLoop(const PollEventLoop&) = delete;
    PollEventLoop& operator=(const PollEventLoop&) = delete;

    std::unique_ptr<Watch> watch(int descriptor, Readiness readiness,
                                 std::function<void()> ready) override;
    std::unique_ptr<SingleShotTimer> makeTimer() override;

    // Waits and delivers until quit(). A quit() from a callback returns once that callback is
    // done: what else was ready is delivered by the next run(). A quit() made while the loop
    // was not running makes the next run() return at once, so that a caller whose work ended
    // before it could run the loop does not wait forever.
    void run() override;
    void quit() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace quellmoor::platform
