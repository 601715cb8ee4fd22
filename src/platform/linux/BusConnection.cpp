#include "BusConnection.h"

#include "base/Placeholders.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>

namespace quellmoor::platform {

namespace {
using std::chrono::milliseconds;

// How long from now until a moment on sd-bus's clock (microseconds of CLOCK_MONOTONIC), rounded
// up, so that the loop never wakes before it.
milliseconds waitUntil(std::uint64_t dueUs) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs =
        std::uint64_t(now.tv_sec) * 1'000'000 + std::uint64_t(now.tv_nsec) / 1000;
    if (dueUs <= nowUs)
        return milliseconds(0);
    return milliseconds((dueUs - nowUs + 999) / 1000);
}

int openAt(const std::string& address, sd_bus** opened) {
    sd_bus* bus = nullptr;
    int result = sd_bus_new(&bus);
    if (result < 0)
        return result;
    if ((result = sd_bus_set_address(bus, address.c_str())) < 0 ||
        (result = sd_bus_set_bus_client(bus, 1)) < 0 || (result = sd_bus_start(bus)) < 0) {
        sd_bus_unref(bus);
        return result;
    }
    *opened = bus;
    return 0;
}

std::string textOf(const char* text) {
    return text ? std::string(text) : std::string();
}
} // namespace

struct BusConnection::PendingCall {
    BusConnection* connection = nullptr;
    sd_bus_slot* slot = nullptr;
    Answer answer;

    PendingCall() = default;
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
    // No answer comes for a call whose slot is gone.
    ~PendingCall() { sd_bus_slot_unref(slot); }
};

BusConnection::BusConnection(EventLoop& loop, const std::string& address)
    : loop_(loop), busTimer_(loop.makeTimer()), deliveryTimer_(loop.makeTimer()) {
    subscriptions_ += busTimer_->timeout.connect([this] { dispatch(); });
    subscriptions_ += deliveryTimer_->timeout.connect([this] { deliverFinished(); });
    const int opened = address.empty() ? sd_bus_open_system(&bus_) : openAt(address, &bus_);
    if (opened < 0) {
        bus_ = nullptr;
        openError_ = base::fillPlaceholders(base::tr(PlatformTexts::BusNotReached),
                                            failure(-opened).errorMessage);
        return;
    }
    rearm();
}

// Calls still waiting are dropped unanswered, their slots before the bus they hold.
BusConnection::~BusConnection() {
    pending_.clear();
    readable_.reset();
    writable_.reset();
    if (bus_)
        sd_bus_close_unref(bus_);
}

bool BusConnection::isOpen() const {
    return bus_ && sd_bus_is_open(bus_) > 0;
}

std::string BusConnection::whyClosed() const {
    if (isOpen())
        return {};
    if (!openError_.empty())
        return openError_;
    return base::fillPlaceholders(base::tr(PlatformTexts::BusNotReached),
                                  failure(ENOTCONN).errorMessage);
}

void BusConnection::callAsync(sd_bus_message* call, std::chrono::microseconds timeout,
                              Answer answer) {
    if (!bus_) {
        finish(std::move(answer), failure(ENOTCONN));
        return;
    }
    auto pending = std::make_unique<PendingCall>();
    pending->connection = this;
    pending->answer = std::move(answer);
    // sd-bus holds the slot while this runs, so the call may be forgotten in it.
    const sd_bus_message_handler_t replied = [](sd_bus_message* message, void* userdata,
                                                sd_bus_error*) {
        auto* done = static_cast<PendingCall*>(userdata);
        BusConnection& connection = *done->connection;
        Answer taken = std::move(done->answer);
        const Reply reply = connection.replyTo(message);
        connection.pending_.remove_if(
            [done](const std::unique_ptr<PendingCall>& call) { return call.get() == done; });
        connection.finish(std::move(taken), reply);
        return 0;
    };
    const int sent = sd_bus_call_async(bus_, &pending->slot, call, replied, pending.get(),
                                       std::uint64_t(timeout.count()));
    if (sent < 0) {
        finish(std::move(pending->answer), failure(-sent));
        return;
    }
    pending_.push_back(std::move(pending));
    rearm();
}

BusConnection::Reply BusConnection::call(sd_bus_message* call, std::chrono::microseconds timeout,
                                         sd_bus_message** returned) {
    if (returned)
        *returned = nullptr;
    if (!bus_)
        return failure(ENOTCONN);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* message = nullptr;
    const int result = sd_bus_call(bus_, call, std::uint64_t(timeout.count()), &error, &message);
    Reply reply;
    reply.connectionLost = !isOpen();
    reply.ok = result >= 0;
    if (!reply.ok) {
        reply.errorName = textOf(error.name);
        reply.errorMessage = textOf(error.message);
    }
    if (returned && reply.ok)
        *returned = message;
    else
        sd_bus_message_unref(message);
    sd_bus_error_free(&error);
    // Messages read ahead while waiting are queued: the loop handles them now.
    rearm();
    return reply;
}

BusConnection::Reply BusConnection::replyTo(sd_bus_message* message) const {
    Reply reply;
    // sd-bus answers the calls still waiting itself once the connection has ended.
    reply.connectionLost = !isOpen();
    reply.ok = sd_bus_message_is_method_error(message, nullptr) == 0;
    if (!reply.ok) {
        const sd_bus_error* error = sd_bus_message_get_error(message);
        reply.errorName = error ? textOf(error->name) : std::string();
        reply.errorMessage = error ? textOf(error->message) : std::string();
    }
    return reply;
}

BusConnection::Reply BusConnection::failure(int error) const {
    sd_bus_error named = SD_BUS_ERROR_NULL;
    sd_bus_error_set_errno(&named, error);
    Reply reply;
    reply.errorName = textOf(named.name);
    reply.errorMessage = textOf(named.message);
    reply.connectionLost = !isOpen();
    sd_bus_error_free(&named);
    return reply;
}

void BusConnection::finish(Answer answer, Reply reply) {
    finished_.push_back({std::move(answer), std::move(reply)});
    deliveryTimer_->start(milliseconds(0));
}

// The replies' callbacks only queue the answers, so nothing here can end the connection.
void BusConnection::dispatch() {
    if (!bus_)
        return;
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    rearm();
}

// What sd-bus waits for next: readable or writable, and until when. A connection that has
// ended has closed its descriptor, and is watched no more.
void BusConnection::rearm() {
    const int events = bus_ ? sd_bus_get_events(bus_) : -ENOTCONN;
    const int descriptor = events < 0 ? -1 : sd_bus_get_fd(bus_);
    if (descriptor < 0) {
        readable_.reset();
        writable_.reset();
        watched_ = -1;
        busTimer_->stop();
        return;
    }
    if (descriptor != watched_)
        watchDescriptor(descriptor);
    readable_->setEnabled((events & POLLIN) != 0);
    if (events & POLLOUT) {
        if (!writable_)
            writable_ =
                loop_.watch(descriptor, EventLoop::Readiness::Writable, [this] { dispatch(); });
        writable_->setEnabled(true);
    } else if (writable_) {
        writable_->setEnabled(false);
    }
    std::uint64_t dueUs = UINT64_MAX;
    if (sd_bus_get_timeout(bus_, &dueUs) < 0 || dueUs == UINT64_MAX)
        busTimer_->stop();
    else
        busTimer_->start(waitUntil(dueUs));
}

void BusConnection::watchDescriptor(int descriptor) {
    writable_.reset();
    readable_ = loop_.watch(descriptor, EventLoop::Readiness::Readable, [this] { dispatch(); });
    watched_ = descriptor;
}

// One at a time, each taken out before it runs: an answer may run a nested event loop that
// delivers the next, or end the connection.
void BusConnection::deliverFinished() {
    const std::weak_ptr<int> alive = alive_;
    while (!finished_.empty()) {
        Finished next = std::move(finished_.front());
        finished_.pop_front();
        next.answer(next.reply);
        if (alive.expired())
            return;
    }
}

} // namespace quellmoor::platform
