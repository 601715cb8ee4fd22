#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quellmoor::base {

// A connection to a Signal, held by whoever listens: the slot is called until the subscription
// is destroyed or ended, so an object that keeps its subscriptions as members can never be
// called after it has gone. A subscription may outlive its signal.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            end();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { end(); }

    void end() {
        if (auto ending = std::exchange(end_, nullptr))
            ending();
    }
    bool active() const { return bool(end_); }

private:
    std::function<void()> end_;
};

// The subscriptions an object holds for as long as it lives.
class Subscriptions {
public:
    void add(Subscription subscription) { held_.push_back(std::move(subscription)); }
    Subscriptions& operator+=(Subscription subscription) {
        add(std::move(subscription));
        return *this;
    }
    void clear() { held_.clear(); }

private:
    std::vector<Subscription> held_;
};

// An event with its arguments, on one thread. A slot may end its own or any other subscription,
// connect more slots (they are first called on the next event) or destroy the signal's owner
// while the event is delivered: the slots still connected are called, the others are not.
template <typename... Args> class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription connect(Slot slot) {
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
        state_->entries.push_back(entry);
        std::weak_ptr<State> state = state_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([state, weakEntry] {
            const auto ending = weakEntry.lock();
            if (!ending)
                return;
            // The slot itself stays until no event holds it: it may be the one running now.
            ending->connected = false;
            if (const auto alive = state.lock())
                alive->remove(ending.get());
        });
    }

    // Delivers the event to every slot connected before it began.
    void operator()(Args... args) const {
        const std::shared_ptr<State> keep = state_;
        const std::vector<std::shared_ptr<Entry>> snapshot = keep->entries;
        for (const auto& entry : snapshot) {
            if (entry->connected)
                entry->slot(args...);
        }
    }

    bool hasSlots() const { return !state_->entries.empty(); }

private:
    struct Entry {
        Slot slot;
        bool connected = true;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        void remove(const Entry* gone) {
            std::erase_if(entries, [gone](const auto& entry) { return entry.get() == gone; });
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace quellmoor::base
