#include "PollEventLoop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <poll.h>
#include <time.h>

namespace quellmoor::platform {

namespace {
using Nanoseconds = std::chrono::nanoseconds;

Nanoseconds monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + Nanoseconds(now.tv_nsec);
}

class PollTimer;

struct Watched {
    int descriptor;
    short events;
    bool enabled = true;
    // Held by the round that calls it too, so that the watch may end inside its own call.
    std::shared_ptr<const std::function<void()>> ready;
};

struct Timed {
    PollTimer* owner;
    bool active = false;
    Nanoseconds due{};
    // Counts the starts, so that a round knows a timer started over since it looked.
    std::uint64_t starts = 0;
};
} // namespace

struct PollEventLoop::State {
    std::vector<std::shared_ptr<Watched>> watches;
    std::vector<std::shared_ptr<Timed>> timers;
    bool quitting = false;

    void waitOnce();
    int pollTimeoutMs() const;
    void deliverReady(const std::vector<std::shared_ptr<Watched>>& polled,
                      const std::vector<pollfd>& descriptors);
    void deliverDueTimers();
};

namespace {
class PollWatch : public EventLoop::Watch {
public:
    PollWatch(std::weak_ptr<PollEventLoop::State> state, std::shared_ptr<Watched> watched)
        : state_(std::move(state)), watched_(std::move(watched)) {}
    ~PollWatch() override {
        watched_->ready.reset();
        if (const auto state = state_.lock())
            std::erase(state->watches, watched_);
    }
    PollWatch(const PollWatch&) = delete;
    PollWatch& operator=(const PollWatch&) = delete;

    void setEnabled(bool enabled) override { watched_->enabled = enabled; }

private:
    std::weak_ptr<PollEventLoop::State> state_;
    std::shared_ptr<Watched> watched_;
};

class PollTimer : public SingleShotTimer {
public:
    explicit PollTimer(const std::shared_ptr<PollEventLoop::State>& state)
        : state_(state), timed_(std::make_shared<Timed>(Timed{this})) {
        state->timers.push_back(timed_);
    }
    ~PollTimer() override {
        timed_->owner = nullptr;
        timed_->active = false;
        if (const auto state = state_.lock())
            std::erase(state->timers, timed_);
    }
    PollTimer(const PollTimer&) = delete;
    PollTimer& operator=(const PollTimer&) = delete;

    void start(std::chrono::milliseconds wait) override {
        timed_->due = monotonicNow() + std::max(wait, std::chrono::milliseconds(0));
        timed_->active = true;
        ++timed_->starts;
    }
    void stop() override { timed_->active = false; }
    bool isActive() const override { return timed_->active; }

private:
    std::weak_ptr<PollEventLoop::State> state_;
    std::shared_ptr<Timed> timed_;
};
} // namespace

PollEventLoop::PollEventLoop() : state_(std::make_shared<State>()) {}

// A run still under way, one whose callback destroyed the loop, ends with that callback.
PollEventLoop::~PollEventLoop() {
    state_->quitting = true;
}

std::unique_ptr<EventLoop::Watch> PollEventLoop::watch(int descriptor, Readiness readiness,
                                                       std::function<void()> ready) {
    const short events = readiness == Readiness::Readable ? POLLIN : POLLOUT;
    auto watched = std::make_shared<Watched>(Watched{
        descriptor, events, true, std::make_shared<const std::function<void()>>(std::move(ready))});
    state_->watches.push_back(watched);
    return std::make_unique<PollWatch>(state_, std::move(watched));
}

std::unique_ptr<SingleShotTimer> PollEventLoop::makeTimer() {
    return std::make_unique<PollTimer>(state_);
}

void PollEventLoop::run() {
    // A callback may destroy the loop itself; the state lives until the run is over.
    const std::shared_ptr<State> state = state_;
    while (!state->quitting)
        state->waitOnce();
    state->quitting = false;
}

void PollEventLoop::quit() {
    state_->quitting = true;
}

void PollEventLoop::State::waitOnce() {
    std::vector<std::shared_ptr<Watched>> polled;
    std::vector<pollfd> descriptors;
    for (const auto& watched : watches) {
        if (!watched->enabled)
            continue;
        polled.push_back(watched);
        descriptors.push_back({watched->descriptor, watched->events, 0});
    }
    const int count = ::poll(descriptors.data(), descriptors.size(), pollTimeoutMs());
    if (count < 0) {
        // A signal handler ran, or the kernel was short of memory for a moment: look again.
        if (errno == EINTR || errno == EAGAIN || errno == ENOMEM)
            return;
        throw std::system_error(errno, std::generic_category(), "poll");
    }
    deliverReady(polled, descriptors);
    deliverDueTimers();
}

// Until the earliest timer is due, rounded up: a timer never ends early.
int PollEventLoop::State::pollTimeoutMs() const {
    std::optional<Nanoseconds> earliest;
    for (const auto& timed : timers) {
        if (timed->active && (!earliest || timed->due < *earliest))
            earliest = timed->due;
    }
    if (!earliest)
        return -1;
    const Nanoseconds left = *earliest - monotonicNow();
    if (left <= Nanoseconds(0))
        return 0;
    return int(std::min<std::chrono::milliseconds::rep>(
        std::chrono::ceil<std::chrono::milliseconds>(left).count(), INT_MAX));
}

// A hang-up or an error counts as ready: the read or write that follows tells which it was.
void PollEventLoop::State::deliverReady(const std::vector<std::shared_ptr<Watched>>& polled,
                                        const std::vector<pollfd>& descriptors) {
    for (std::size_t i = 0; i < polled.size(); ++i) {
        if (quitting)
            return;
        if (descriptors[i].revents == 0 || !polled[i]->enabled)
            continue;
        // Empty once the watch has ended, also when another callback of this round ended it.
        if (const auto ready = polled[i]->ready)
            (*ready)();
    }
}

void PollEventLoop::State::deliverDueTimers() {
    const Nanoseconds now = monotonicNow();
    std::vector<std::pair<std::shared_ptr<Timed>, std::uint64_t>> due;
    for (const auto& timed : timers) {
        if (timed->active && timed->due <= now)
            due.emplace_back(timed, timed->starts);
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.first->due < b.first->due; });
    for (const auto& [timed, starts] : due) {
        if (quitting)
            return;
        // Stopped, started over or destroyed by an earlier callback of this round.
        if (!timed->active || timed->starts != starts || !timed->owner)
            continue;
        timed->active = false;
        timed->owner->timeout();
    }
}

} // namespace quellmoor::platform
