#pragma once

#include "platform/RunLoop.h"
#include "platform/SingleShotTimer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quellmoor::platform::windows {

// The thread's event loop on Windows: a message-only window of this thread, whose procedure
// delivers the timers, the sockets' events and the notices from other threads. Any message
// loop of the thread serves it, because Windows hands each window's messages to whoever pumps
// the thread's queue: the Win32 window's own GetMessage loop delivers the same events as
// run() does for the command line. Every call is made on the thread that made the loop.
//
// A handler may end its own watch, timer or notice, or any other, while it is called: one that
// has ended is not called afterwards. Timers, watches and notices may outlive the loop; they
// are then never called again.
class MessageLoop : public RunLoop {
public:
    // Throws std::system_error when Windows will not make the window.
    MessageLoop();
    ~MessageLoop() override;
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // The message-only window (an HWND), for the calls that post to it.
    void* window() const;

    // Waits with SetTimer on the window: the system's tick count, which setting the clock
    // does not move.
    [[nodiscard]] std::unique_ptr<SingleShotTimer> makeTimer();

    // A socket's events (FD_CONNECT, FD_READ, FD_CLOSE...) as Winsock reports them through
    // WSAAsyncSelect: the event and its error code, 0 for none. Ending the watch stops the
    // reports and drops the ones already queued.
    class SocketWatch {
    public:
        virtual ~SocketWatch() = default;
    };
    using SocketEvent = std::function<void(long event, int error)>;
    struct Watched {
        std::unique_ptr<SocketWatch> watch; // none when Winsock refused
        int error = 0;                      // WSAGetLastError() then
    };
    // WSAAsyncSelect makes the socket non-blocking.
    [[nodiscard]] Watched watchSocket(std::uintptr_t socket, long events, SocketEvent handler);

    // A call into this thread from any other: post() may be called on any thread, as often as
    // wanted, also after the notice or the loop has gone; each post is one call of the handler
    // on this thread while the notice lives.
    class Notice {
    public:
        virtual ~Notice() = default;
        virtual std::function<void()> poster() const = 0;
    };
    [[nodiscard]] std::unique_ptr<Notice> makeNotice(std::function<void()> handler);

    // Waits and delivers until quit(). A quit() from a handler returns once that handler is
    // done. A quit() made while the loop was not running makes the next run() return at once,
    // so that a caller whose work ended before it could run the loop does not wait forever.
    // A WM_QUIT ends run() too, and is posted again for the loop outside it.
    void run() override;
    void quit() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace quellmoor::platform::windows
