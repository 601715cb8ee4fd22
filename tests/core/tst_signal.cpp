/*
 * Exercises the signal that links an event's source to its listeners. Connecting a slot gives a
 * Subscription, and the slot is called for as long as that object holds it. The first two cases
 * cover plain calls and the ways a subscription ends; the last covers slots that change the
 * signal, or destroy it, in the middle of an event.
 */
#include "base/Signal.h"

#include <doctest/doctest.h>
#include <memory>
#include <string>
#include <vector>

using quellmoor::base::Signal;
using quellmoor::base::Subscription;

TEST_CASE("every slot connected hears the event with its arguments, in the order connected") {
    Signal<int, const std::string&> signal;
    std::vector<std::string> heard;
    Subscription first = signal.connect([&](int n, const std::string& s) {
        heard.push_back("first " + std::to_string(n) + " " + s);
    });
    Subscription second = signal.connect([&](int n, const std::string& s) {
        heard.push_back("second " + std::to_string(n) + " " + s);
    });
    signal(7, "up");
    CHECK(heard == std::vector<std::string>{"first 7 up", "second 7 up"});
}

TEST_CASE("a subscription's end, its destruction or its move ends the calls") {
    Signal<> signal;
    int calls = 0;
    Subscription ended = signal.connect([&] { ++calls; });
    ended.end();
    {
        Subscription gone = signal.connect([&] { ++calls; });
    }
    Subscription moved = signal.connect([&] { calls += 10; });
    // The connection passes to target and stays alive, leaving moved with nothing. Of the three
    // slots only this one is left, so the event adds 10 and no ones.
    Subscription target = std::move(moved);
    signal();
    CHECK(calls == 10);
    // Assigning over a subscription ends the one it held, so the count stays at 10.
    target = Subscription();
    signal();
    CHECK(calls == 10);
    CHECK_FALSE(signal.hasSlots());
}

TEST_CASE("a slot may end subscriptions, connect slots or destroy the signal while it is told") {
    SUBCASE("a slot that ends a later slot's subscription: the later one is not called") {
        Signal<> signal;
        // Declared before the slot that refers to it and filled in afterwards, since the ending
        // slot must be connected first to run first.
        Subscription later;
        int laterCalls = 0;
        Subscription first = signal.connect([&] { later.end(); });
        later = signal.connect([&] { ++laterCalls; });
        signal();
        CHECK(laterCalls == 0);
    }
    SUBCASE("a slot that ends its own subscription still has what it holds until it returns") {
        Signal<> signal;
        Subscription own;
        std::vector<std::string> heard;
        auto text = std::make_shared<std::string>("still here");
        own = signal.connect([&own, &heard, text] {
            own.end();
            heard.push_back(*text);
        });
        // The slot's own copy is now the only owner of the text. Reading it after own.end() works
        // only if the signal keeps the running slot alive until it returns.
        text.reset();
        signal();
        CHECK(heard == std::vector<std::string>{"still here"});
        signal();
        CHECK(heard.size() == 1);
    }
    SUBCASE("a slot connected during the event is first called on the next one") {
        Signal<> signal;
        int newCalls = 0;
        Subscription added;
        Subscription first = signal.connect([&] {
            // Connects once only; without the test, the second event would replace the added slot
            // while it is being told.
            if (!added.active())
                added = signal.connect([&] { ++newCalls; });
        });
        signal();
        CHECK(newCalls == 0);
        signal();
        CHECK(newCalls == 1);
    }
    SUBCASE("a slot that destroys the signal's owner: the rest of the event is safe") {
        struct Owner {
            Signal<> changed;
        };
        auto owner = std::make_unique<Owner>();
        int afterCalls = 0;
        Subscription destroying = owner->changed.connect([&] { owner.reset(); });
        // Connected after the destroying slot, so its turn comes when the signal is already gone.
        // It is still called once, which means the running event must not depend on the signal
        // object.
        Subscription after = owner->changed.connect([&] { ++afterCalls; });
        owner->changed();
        CHECK(owner == nullptr);
        CHECK(afterCalls == 1);
        // The subscriptions outlive the signal and end without touching it.
        destroying.end();
    }
}
