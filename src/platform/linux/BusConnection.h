#pragma once

#include "EventLoop.h"

#include "base/Signal.h"

#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>

struct sd_bus;
struct sd_bus_message;

namespace quellmoor::platform {

// A client's connection to a D-Bus bus through sd-bus, driven by the program's event loop: the
// loop watches the connection's descriptor and keeps its time limits, so that the answers to
// asynchronous calls come while the loop runs, on the window's loop and on the command line's
// alike. Blocking calls may be made on it too.
//
// An answer is delivered from a timer of the loop of its own, never from inside sd-bus: an
// answer may run a nested event loop (a message box does), in which the bus must go on.
class BusConnection {
public:
    // The outcome of a call. A failure carries the D-Bus error's name and message (sd-bus names
    // its own failures after the errno value).
    struct Reply {
        bool ok = false;
        std::string errorName;
        std::string errorMessage;
        // The connection had ended when the answer came: it is sd-bus's, not the peer's.
        bool connectionLost = false;
    };
    using Answer = std::function<void(const Reply&)>;

    // The system bus (the one DBUS_SYSTEM_BUS_ADDRESS names, when set), or the bus at `address`
    // (a D-Bus address such as "unix:path=/run/dbus/system_bus_socket") when one is given.
    explicit BusConnection(EventLoop& loop, const std::string& address = {});
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // False when the bus could not be reached, or the connection has ended since.
    bool isOpen() const;
    // Why the bus cannot be used, in the system's words; empty while it is open.
    std::string whyClosed() const;
    // Null when the bus could not be reached.
    sd_bus* bus() const { return bus_; }

    // Sends the call and returns; the answer comes later from the event loop, once, unless the
    // connection is destroyed first. The call stays the caller's.
    void callAsync(sd_bus_message* call, std::chrono::microseconds timeout, Answer answer);
    // Sends the call and waits for its answer; `returned`, when given, then holds the reply
    // message of a success (the caller's, to unreference), else null.
    Reply call(sd_bus_message* call, std::chrono::microseconds timeout,
               sd_bus_message** returned = nullptr);
    // The outcome of a call that could not be made: the errno value's name and words.
    Reply failure(int error) const;

private:
    struct PendingCall;
    struct Finished {
        Answer answer;
        Reply reply;
    };
    Reply replyTo(sd_bus_message* message) const;
    void finish(Answer answer, Reply reply);
    void dispatch();
    void rearm();
    void watchDescriptor(int descriptor);
    void deliverFinished();

    EventLoop& loop_;
    sd_bus* bus_ = nullptr;
    std::string openError_;
    int watched_ = -1;
    std::unique_ptr<EventLoop::Watch> readable_;
    std::unique_ptr<EventLoop::Watch> writable_;
    std::unique_ptr<SingleShotTimer> busTimer_;
    std::unique_ptr<SingleShotTimer> deliveryTimer_;
    base::Subscriptions subscriptions_;
    std::list<std::unique_ptr<PendingCall>> pending_;
    std::deque<Finished> finished_;
    // Gone with the connection: a callback that may have destroyed it checks before going on.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace quellmoor::platform
