#pragma once

namespace quellmoor::platform {

// A loop that a program runs until its work is done: each system's own (poll(2) on Linux,
// the thread's messages on Windows), so that code which waits for one piece of work, the
// command line's sync, need not know which one waits for it.
class RunLoop {
public:
    virtual ~RunLoop() = default;
    // Waits and delivers until quit(). A quit() made while the loop was not running makes the
    // next run() return at once.
    virtual void run() = 0;
    virtual void quit() = 0;
};

} // namespace quellmoor::platform
