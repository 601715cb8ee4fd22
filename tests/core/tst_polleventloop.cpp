/*
 * Runs the poll-based event loop on real pipes, a socket pair and short real timers, and checks
 * which callbacks a run delivers, in what order, and when it ends. Callbacks count or record
 * themselves, and one of them calls quit to end the run. Watches and timers belong to the test
 * through unique_ptr, so resetting the pointer ends them, even while a callback is running. Nearly
 * all tests use a rig that turns a hanging run into a failure.
 */
#include "platform/linux/PollEventLoop.h"

#include <doctest/doctest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using quellmoor::base::Subscription;
using quellmoor::platform::EventLoop;
using quellmoor::platform::PollEventLoop;
using quellmoor::platform::SingleShotTimer;
using Readiness = EventLoop::Readiness;
using std::chrono::milliseconds;

namespace {
// Both ends of a pipe, closed with the fixture.
struct Pipe {
    Pipe() { REQUIRE(::pipe(ends.data()) == 0); }
    ~Pipe() {
        for (const int end : ends)
            ::close(end);
    }
    // A copy would hold the same descriptors, and both destructors would close them.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return ends[0]; }
    // Readable from now on, until drained.
    void fill() const { REQUIRE(::write(ends[1], "x", 1) == 1); }
    // Takes back the one byte that fill() wrote. The pipe is in blocking mode, so draining an
    // empty one would hang in read(), out of reach of the guard timer.
    void drain() const {
        char byte;
        REQUIRE(::read(ends[0], &byte, 1) == 1);
    }

    std::array<int, 2> ends{-1, -1};
};

// The loop under test, with a guard that ends a run which would otherwise never end: the test
// then fails instead of hanging.
struct Rig {
    Rig() : guard(loop.makeTimer()) {
        // The callback keeps this, so a Rig has to stay where it was made.
        guardFired = guard->timeout.connect([this] {
            timedOut = true;
            loop.quit();
        });
    }
    // The guard is started afresh for each run and stopped after it, so a test with several runs
    // has 20 seconds for each. If it fires, quit makes run() return and the REQUIRE ends the test.
    void run() {
        guard->start(milliseconds(20000));
        loop.run();
        guard->stop();
        REQUIRE_FALSE(timedOut);
    }

    // Declared before the guard, which the constructor makes from it; in destruction the guard
    // goes first.
    PollEventLoop loop;
    std::unique_ptr<SingleShotTimer> guard;
    Subscription guardFired;
    bool timedOut = false;
};
} // namespace

TEST_CASE("a ready descriptor is told while it stays ready, and no more once its watch ends") {
    Rig rig;
    Pipe pipe;
    pipe.fill();
    int calls = 0;
    // Declared apart from its assignment so that the callback can reset it by reference.
    std::unique_ptr<EventLoop::Watch> watch;
    watch = rig.loop.watch(pipe.readEnd(), Readiness::Readable, [&] {
        // The byte is never read, so the pipe is ready again in each round; the third call ends
        // the watch from inside its own callback.
        if (++calls == 3) {
            watch.reset();
            rig.loop.quit();
        }
    });
    rig.run();
    CHECK(calls == 3);

    // The pipe still holds its byte, so a watch that had survived its reset would raise calls to 4
    // in this second run.
    const std::unique_ptr<SingleShotTimer> later = rig.loop.makeTimer();
    const Subscription quits = later->timeout.connect([&] { rig.loop.quit(); });
    later->start(milliseconds(0));
    rig.run();
    CHECK(calls == 3);
}

TEST_CASE("a write watch is told that a socket takes data") {
    Rig rig;
    std::array<int, 2> pair{};
    REQUIRE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data()) == 0);
    int calls = 0;
    // A new socket has room in its send buffer, so it is writable at once, with nothing sent or
    // received first.
    const auto watch = rig.loop.watch(pair[0], Readiness::Writable, [&] {
        ++calls;
        rig.loop.quit();
    });
    rig.run();
    CHECK(calls == 1);
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST_CASE("a disabled watch is passed over until enabled again") {
    Rig rig;
    Pipe pipe;
    pipe.fill();
    int calls = 0;
    const auto watch = rig.loop.watch(pipe.readEnd(), Readiness::Readable, [&] {
        ++calls;
        rig.loop.quit();
    });
    watch->setEnabled(false);
    const std::unique_ptr<SingleShotTimer> later = rig.loop.makeTimer();
    const Subscription enables = later->timeout.connect([&] { watch->setEnabled(true); });
    later->start(milliseconds(30));
    rig.run();
    CHECK(calls == 1);
    // Shows that the callback came after the enabling: told while disabled, it would have quit the
    // run before the 30 ms were over, with calls at 1 all the same but the timer still active.
    CHECK_FALSE(later->isActive());
}

TEST_CASE("a callback that ends or disables another watch ready in the same round keeps it "
          "from being told") {
    Rig rig;
    Pipe first, second;
    first.fill();
    second.fill();
    std::vector<std::string> told;
    std::unique_ptr<EventLoop::Watch> firstWatch, secondWatch;
    // Empty until a subcase sets it. The test body runs once for each subcase, with a new rig and
    // new pipes.
    std::function<void(std::unique_ptr<EventLoop::Watch>&)> silence;
    SUBCASE("ended") {
        silence = [](std::unique_ptr<EventLoop::Watch>& watch) { watch.reset(); };
    }
    SUBCASE("disabled") {
        silence = [](std::unique_ptr<EventLoop::Watch>& watch) { watch->setEnabled(false); };
    }
    // Each callback silences the other watch, so the test holds whichever is told first; that is
    // why only the number of entries is checked at the end.
    firstWatch = rig.loop.watch(first.readEnd(), Readiness::Readable, [&] {
        told.push_back("first");
        first.drain();
        silence(secondWatch);
    });
    secondWatch = rig.loop.watch(second.readEnd(), Readiness::Readable, [&] {
        told.push_back("second");
        second.drain();
        silence(firstWatch);
    });
    // Told after the descriptors of the same round.
    const std::unique_ptr<SingleShotTimer> later = rig.loop.makeTimer();
    const Subscription quits = later->timeout.connect([&] { rig.loop.quit(); });
    later->start(milliseconds(0));
    rig.run();
    CHECK(told.size() == 1);
}

TEST_CASE("a callback that stops, starts over or destroys another due timer keeps it quiet") {
    Rig rig;
    std::unique_ptr<SingleShotTimer> stopped = rig.loop.makeTimer();
    std::unique_ptr<SingleShotTimer> restarted = rig.loop.makeTimer();
    std::unique_ptr<SingleShotTimer> destroyed = rig.loop.makeTimer();
    // Made last, started first.
    const std::unique_ptr<SingleShotTimer> first = rig.loop.makeTimer();
    std::vector<std::string> fired;
    const Subscription a = first->timeout.connect([&] {
        fired.push_back("first");
        stopped->stop();
        // An hour lies far beyond the run, so any "restarted" entry could only come from the
        // earlier start with no wait.
        restarted->start(milliseconds(3'600'000));
        destroyed.reset();
    });
    const Subscription b = stopped->timeout.connect([&] { fired.push_back("stopped"); });
    const Subscription c = restarted->timeout.connect([&] { fired.push_back("restarted"); });
    // This subscription outlives its timer, which the first callback destroys during the run.
    Subscription d = destroyed->timeout.connect([&] { fired.push_back("destroyed"); });
    // All due in the first round; the one that came due first goes first.
    first->start(milliseconds(0));
    stopped->start(milliseconds(0));
    restarted->start(milliseconds(0));
    destroyed->start(milliseconds(0));
    const std::unique_ptr<SingleShotTimer> later = rig.loop.makeTimer();
    const Subscription quits = later->timeout.connect([&] { rig.loop.quit(); });
    // The 30 ms leave the loop further rounds in which a timer wrongly kept as due would show
    // itself.
    later->start(milliseconds(30));
    rig.run();
    CHECK(fired == std::vector<std::string>{"first"});
    CHECK_FALSE(stopped->isActive());
    CHECK(restarted->isActive());
}

TEST_CASE("a timer started over waits from the new start, also from inside its own timeout") {
    Rig rig;
    const std::unique_ptr<SingleShotTimer> timer = rig.loop.makeTimer();
    const std::unique_ptr<SingleShotTimer> shorter = rig.loop.makeTimer();
    int fired = 0;
    // The timer is already inactive when its callback runs, so a start from inside counts as a new
    // wait. Here it fires once for the zero wait and twice for the 1 ms waits, and the third call
    // quits.
    const Subscription again = timer->timeout.connect([&] {
        CHECK_FALSE(timer->isActive());
        if (++fired < 3)
            timer->start(milliseconds(1));
        else
            rig.loop.quit();
    });
    // The second start replaces the first; were the hour still to count, the guard would end the
    // run.
    timer->start(milliseconds(3'600'000));
    timer->start(milliseconds(0));
    CHECK(timer->isActive());
    rig.run();
    CHECK(fired == 3);
    CHECK_FALSE(timer->isActive());

    // Started over for longer: the first, shorter wait no longer counts.
    bool shorterFired = false;
    const Subscription heard = shorter->timeout.connect([&] { shorterFired = true; });
    shorter->start(milliseconds(0));
    shorter->start(milliseconds(3'600'000));
    const std::unique_ptr<SingleShotTimer> later = rig.loop.makeTimer();
    const Subscription quits = later->timeout.connect([&] { rig.loop.quit(); });
    later->start(milliseconds(30));
    rig.run();
    CHECK_FALSE(shorterFired);
    CHECK(shorter->isActive());
}

TEST_CASE("a timer comes due while a descriptor stays ready all along") {
    Rig rig;
    Pipe pipe;
    pipe.fill(); // never drained: ready in every round
    int reads = 0;
    int readsWhenDue = -1;
    const auto watch = rig.loop.watch(pipe.readEnd(), Readiness::Readable, [&] { ++reads; });
    const std::unique_ptr<SingleShotTimer> timer = rig.loop.makeTimer();
    // A loop that looked at its timers only when no descriptor was ready would never get here.
    const Subscription due = timer->timeout.connect([&] {
        readsWhenDue = reads;
        rig.loop.quit();
    });
    timer->start(milliseconds(20));
    rig.run();
    CHECK(readsWhenDue > 0);
    // The quit from the timer ends the run before the descriptor, still ready, is told once more.
    CHECK(reads == readsWhenDue);
}

TEST_CASE("a descriptor is told while a timer keeps coming due") {
    Rig rig;
    Pipe pipe;
    int reads = 0;
    const auto watch = rig.loop.watch(pipe.readEnd(), Readiness::Readable, [&] {
        ++reads;
        pipe.drain();
        rig.loop.quit();
    });
    const std::unique_ptr<SingleShotTimer> busy = rig.loop.makeTimer();
    int ticks = 0;
    // Starting itself again with no wait keeps a timer due in round after round. The pipe is
    // filled only at the third tick, so the read has to get through while the timer is busy.
    const Subscription again = busy->timeout.connect([&] {
        if (++ticks == 3)
            pipe.fill();
        busy->start(milliseconds(0));
    });
    busy->start(milliseconds(0));
    rig.run();
    CHECK(reads == 1);
    // At least three, not exactly: the timer may tick again before the filled pipe is noticed.
    CHECK(ticks >= 3);
}

TEST_CASE("quit from a callback ends the run at once; what else was ready waits for the next") {
    Rig rig;
    Pipe first, second;
    first.fill();
    second.fill();
    std::vector<std::string> told;
    const auto firstWatch = rig.loop.watch(first.readEnd(), Readiness::Readable, [&] {
        told.push_back("first");
        first.drain();
        rig.loop.quit();
    });
    const auto secondWatch = rig.loop.watch(second.readEnd(), Readiness::Readable, [&] {
        told.push_back("second");
        second.drain();
        rig.loop.quit();
    });
    // Both pipes are ready, and the watch made first is expected first. Its quit holds back the
    // second, whose byte stays in the pipe for the next run; the first was drained and is not told
    // again.
    rig.run();
    CHECK(told == std::vector<std::string>{"first"});
    rig.run();
    CHECK(told == std::vector<std::string>{"first", "second"});
}

TEST_CASE("a quit before the run makes the run return at once, and only that run") {
    Rig rig;
    // The quit is remembered until a run begins. Were it dropped, nothing but the guard would end
    // that run.
    rig.loop.quit();
    rig.run();
    CHECK_FALSE(rig.timedOut);

    // The next run waits again, here for its timer.
    bool fired = false;
    const std::unique_ptr<SingleShotTimer> timer = rig.loop.makeTimer();
    const Subscription due = timer->timeout.connect([&] {
        fired = true;
        rig.loop.quit();
    });
    timer->start(milliseconds(10));
    rig.run();
    // A quit left over from before would have ended this run ahead of the 10 ms, with fired still
    // false.
    CHECK(fired);
}

TEST_CASE("a watch or a timer destroyed inside its own callback, and both outliving the loop") {
    Pipe pipe;
    pipe.fill();
    // Declared outside the block so that they outlive the rig and its loop, but after the pipe,
    // which is therefore closed last.
    std::unique_ptr<EventLoop::Watch> watch;
    std::unique_ptr<SingleShotTimer> timer;
    Subscription due;
    int calls = 0;
    {
        Rig rig;
        watch = rig.loop.watch(pipe.readEnd(), Readiness::Readable, [&] {
            ++calls;
            watch.reset();
        });
        timer = rig.loop.makeTimer();
        // The quit comes after the timer has been reset, so the callback and its captures have to
        // live until it returns, though their timer is gone.
        due = timer->timeout.connect([&] {
            ++calls;
            timer.reset();
            rig.loop.quit();
        });
        timer->start(milliseconds(10));
        rig.run();
        CHECK(calls == 2);
        CHECK_FALSE(watch);
        CHECK_FALSE(timer);

        watch = rig.loop.watch(pipe.readEnd(), Readiness::Readable, [&] { ++calls; });
        timer = rig.loop.makeTimer();
    }
    // With the loop gone, the timer can still be started and reports itself active, but nothing
    // runs it. The watch likewise takes calls without being told of the byte in the pipe, so calls
    // stays at 2.
    timer->start(milliseconds(0));
    CHECK(timer->isActive());
    watch->setEnabled(false);
    watch.reset();
    timer.reset();
    CHECK(calls == 2);
}

namespace {
// A type of its own, thrown only by the guard of the next test.
struct RunNeverEnded {};
} // namespace

TEST_CASE("a callback that destroys the loop ends the run") {
    auto loop = std::make_unique<PollEventLoop>();
    // The callback empties the unique_ptr in mid-run, so run() is called through this plain
    // pointer, which dangles once the loop is destroyed.
    PollEventLoop* running = loop.get();
    const std::unique_ptr<SingleShotTimer> timer = loop->makeTimer();
    // Its timers outlive it: a run that went on would end here, by throwing out of it.
    const std::unique_ptr<SingleShotTimer> guard = loop->makeTimer();
    bool fired = false;
    const Subscription due = timer->timeout.connect([&] {
        fired = true;
        guard->start(milliseconds(20000));
        // Control returns from here into the run() of a loop that no longer exists, so run() has
        // to notice this without touching its members. The rig's guard would not do here, as it
        // calls quit on the loop.
        loop.reset();
    });
    const Subscription stuck = guard->timeout.connect([] { throw RunNeverEnded{}; });
    timer->start(milliseconds(0));
    CHECK_NOTHROW(running->run());
    CHECK(fired);
    CHECK_FALSE(loop);
}
