/*
 * Runs the thread's message loop for real and checks what timers, notices and Windows messages do
 * on it. Most cases build a Rig, make CountingTimers or notices on its loop, start or post them,
 * and then call run(), which blocks until something ends the loop. Starting or posting only queues
 * work, so the counts checked afterwards come from handlers that the loop called. Two cases take a
 * bare MessageLoop instead: one lets it die before its timer and notice, the other never calls its
 * run() and pumps the messages by hand.
 */
#include "platform/windows/MessageLoop.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using quellmoor::base::Subscription;
using quellmoor::platform::SingleShotTimer;
using quellmoor::platform::windows::MessageLoop;
using std::chrono::milliseconds;

namespace {
// The loop under test, with a guard that ends a run which would otherwise never end: the test
// then fails instead of hanging.
struct Rig {
    Rig() : guard(loop.makeTimer()) {
        guardFired = guard->timeout.connect([this] {
            timedOut = true;
            loop.quit();
        });
    }
    // The guard is started afresh for each run, so every run has its own 20 seconds, and stopped
    // afterwards so that it cannot end a later one. REQUIRE leaves the case at once, because
    // counts from a run that timed out mean nothing.
    void run() {
        guard->start(milliseconds(20000));
        loop.run();
        guard->stop();
        REQUIRE_FALSE(timedOut);
    }

    // Declared before the guard, which the constructor makes from it; members die in reverse
    // order, so the guard also goes before its loop.
    MessageLoop loop;
    std::unique_ptr<SingleShotTimer> guard;
    Subscription guardFired;
    bool timedOut = false;
};

// A timer whose timeout counts and then does what the test asks.
struct CountingTimer {
    // The handler keeps this, so a CountingTimer must stay where it was built; the cases hold it
    // as a local or behind a unique_ptr. With no second argument it only counts.
    explicit CountingTimer(MessageLoop& loop, std::function<void()> then = {})
        : timer(loop.makeTimer()) {
        fired = timer->timeout.connect([this, then] {
            ++count;
            if (then)
                then();
        });
    }
    std::unique_ptr<SingleShotTimer> timer;
    Subscription fired;
    int count = 0;
};
} // namespace

TEST_CASE("a timer fires once and is idle afterwards") {
    Rig rig;
    CountingTimer timer(rig.loop, [&] { rig.loop.quit(); });
    timer.timer->start(milliseconds(0));
    // A wait of 0 ms is still a wait: start() calls no handler, and the timer stays pending until
    // the loop runs.
    CHECK(timer.timer->isActive());
    rig.run();
    CHECK(timer.count == 1);
    CHECK_FALSE(timer.timer->isActive());

    // Nothing further comes of it: a second run ends by another timer, with no second tick.
    CountingTimer next(rig.loop, [&] { rig.loop.quit(); });
    // The 30 ms leave time for a wrong second tick of the first timer to show before the run ends.
    next.timer->start(milliseconds(30));
    rig.run();
    CHECK(timer.count == 1);
    CHECK(next.count == 1);
}

TEST_CASE("of two timers due together, the one stopped by the other's handler is not called") {
    Rig rig;
    std::unique_ptr<CountingTimer> first;
    std::unique_ptr<CountingTimer> second;
    // The lambda names second while it is still null; that holds because the handlers run only
    // inside rig.run(), when both timers exist.
    first = std::make_unique<CountingTimer>(rig.loop, [&] { second->timer->stop(); });
    second = std::make_unique<CountingTimer>(rig.loop, [&] { first->timer->stop(); });
    CountingTimer end(rig.loop, [&] { rig.loop.quit(); });
    first->timer->start(milliseconds(0));
    second->timer->start(milliseconds(0));
    // Both are due well before the end comes round.
    Sleep(50);
    end.timer->start(milliseconds(100));
    rig.run();
    // Which timer goes first is left open: 1 + 0 and 0 + 1 both pass. A sum of 2 would mean that a
    // stopped timer was still called.
    CHECK(first->count + second->count == 1);
    CHECK_FALSE(first->timer->isActive());
    CHECK_FALSE(second->timer->isActive());
}

TEST_CASE("a timer started over waits for the new wait only") {
    Rig rig;
    CountingTimer restarted(rig.loop);
    CountingTimer end(rig.loop, [&] { rig.loop.quit(); });
    restarted.timer->start(milliseconds(0));
    // This start must replace the first one, whose 0 ms are long over after the Sleep. The 60
    // seconds lie beyond even the guard's limit, so a count above 0 can only come from the old
    // wait.
    restarted.timer->start(milliseconds(60000));
    Sleep(50);
    end.timer->start(milliseconds(50));
    rig.run();
    CHECK(restarted.count == 0);
    CHECK(restarted.timer->isActive());
}

TEST_CASE("a timer may be destroyed by its own handler") {
    Rig rig;
    auto timer = std::make_unique<CountingTimer>(rig.loop);
    int calls = 0;
    // A second handler on the same timeout destroys the CountingTimer, and with it the timer that
    // is just calling. This subscription lives outside the object, so it also outlives the timer
    // it belongs to.
    const Subscription ending = timer->timer->timeout.connect([&] {
        ++calls;
        timer.reset();
        rig.loop.quit();
    });
    timer->timer->start(milliseconds(0));
    rig.run();
    CHECK(calls == 1);
    CHECK_FALSE(timer);
}

TEST_CASE("a quit before the run makes the run return at once, once") {
    Rig rig;
    // No handler will quit this run: if the early quit were lost, only the guard would end it, 20
    // seconds later, and the case would fail.
    rig.loop.quit();
    rig.run();
    // The next run waits again, until something quits it.
    CountingTimer end(rig.loop, [&] { rig.loop.quit(); });
    // If the first quit were still remembered, this run would return before the 20 ms are over and
    // the count would stay 0.
    end.timer->start(milliseconds(20));
    rig.run();
    CHECK(end.count == 1);
}

TEST_CASE("notices posted from another thread are each called on the loop's thread") {
    Rig rig;
    const std::thread::id loopThread = std::this_thread::get_id();
    std::vector<std::thread::id> calledOn;
    const auto notice = rig.loop.makeNotice([&] {
        calledOn.push_back(std::this_thread::get_id());
        // Quitting at the third call means each post must bring its own call; if posts were
        // merged, the guard would end the run.
        if (calledOn.size() == 3)
            rig.loop.quit();
    });
    // The poster is taken on this thread and moved into the new one, which never touches the
    // notice itself. Joining before the run also shows that posts made while the loop is not yet
    // running are kept.
    std::thread poster([post = notice->poster()] {
        for (int i = 0; i < 3; ++i)
            post();
    });
    poster.join();
    rig.run();
    REQUIRE(calledOn.size() == 3);
    for (const auto id : calledOn)
        CHECK(id == loopThread);
}

TEST_CASE("a notice ended before its posts are delivered is not called") {
    Rig rig;
    int calls = 0;
    auto notice = rig.loop.makeNotice([&] { ++calls; });
    const auto post = notice->poster();
    post();
    // The post is already queued here, so the loop still meets it and has to drop it.
    notice.reset();
    // Posted messages come before any timer's.
    CountingTimer end(rig.loop, [&] { rig.loop.quit(); });
    end.timer->start(milliseconds(0));
    rig.run();
    CHECK(calls == 0);
    // The loop's own notices still work after one has gone.
    auto other = rig.loop.makeNotice([&] {
        ++calls;
        rig.loop.quit();
    });
    other->poster()();
    rig.run();
    CHECK(calls == 1);
}

TEST_CASE("WM_QUIT ends the run and stays for the loop outside it") {
    Rig rig;
    // Nothing calls loop.quit() here; WM_QUIT alone has to end the run.
    CountingTimer quitter(rig.loop, [] { PostQuitMessage(7); });
    quitter.timer->start(milliseconds(0));
    rig.run();
    MSG message{};
    // PM_REMOVE takes the message off the thread's queue. Left there, it would end the next loop
    // run on this thread.
    REQUIRE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    CHECK(message.wParam == 7);
}

TEST_CASE("timers and notices that outlive their loop are inert") {
    std::unique_ptr<SingleShotTimer> timer;
    std::function<void()> post;
    std::unique_ptr<MessageLoop::Notice> notice;
    {
        MessageLoop loop;
        timer = loop.makeTimer();
        // Left running on purpose, so that the loop is destroyed with a timer pending.
        timer->start(milliseconds(0));
        notice = loop.makeNotice([] { FAIL("called after its loop ended"); });
        post = notice->poster();
    }
    timer->stop();
    // A start without a loop is accepted but does nothing, so the timer stays inactive.
    timer->start(milliseconds(0));
    CHECK_FALSE(timer->isActive());
    post();
    timer.reset();
    notice.reset();
}

TEST_CASE("a plain GetMessage loop of the thread, as a window's, delivers the same events") {
    MessageLoop loop;
    bool done = false;
    int notices = 0;
    const auto notice = loop.makeNotice([&] { ++notices; });
    CountingTimer timer(loop, [&] { done = true; });
    CountingTimer guard(loop, [&] { done = true; });
    std::thread([post = notice->poster()] { post(); }).join();
    timer.timer->start(milliseconds(10));
    guard.timer->start(milliseconds(20000));
    MSG message{};
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop. It blocks while
    // the queue is empty, so the guard timer is what wakes it if the first timer never fires.
    while (!done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CHECK(timer.count == 1);
    CHECK(guard.count == 0);
    CHECK(notices == 1);
}
