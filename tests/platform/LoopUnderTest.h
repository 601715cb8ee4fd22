#pragma once

#include "platform/linux/PollEventLoop.h"
#include "platform/linux/QtEventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace quellmoor::platform::testing {

// The event loops the services run on. A test adds them as the rows of its global table, so
// that each of its functions runs on every loop with the same expected values.
enum class LoopKind { Qt, Poll };

} // namespace quellmoor::platform::testing

Q_DECLARE_METATYPE(quellmoor::platform::testing::LoopKind)

namespace quellmoor::platform::testing {

inline void addLoopRows() {
    QTest::addColumn<LoopKind>("loop");
    QTest::newRow("qt loop") << LoopKind::Qt;
    QTest::newRow("poll loop") << LoopKind::Poll;
}

// The loop of the current row. The test's own peers are Qt sockets: while the poll loop runs,
// Qt's events are handled between its rounds as well.
class LoopUnderTest {
public:
    LoopUnderTest() {
        QFETCH_GLOBAL(LoopKind, loop);
        kind_ = loop;
        if (kind_ == LoopKind::Qt) {
            loop_ = std::make_unique<QtEventLoop>();
            return;
        }
        auto poll = std::make_unique<PollEventLoop>();
        poll_ = poll.get();
        loop_ = std::move(poll);
        slice_ = loop_->makeTimer();
        sliceEnded_ = slice_->timeout.connect([this] { poll_->quit(); });
    }

    EventLoop& loop() { return *loop_; }
    LoopKind kind() const { return kind_; }

    // Runs the loop until done() holds; false when it did not within the time.
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
        if (kind_ == LoopKind::Qt)
            return QTest::qWaitFor(done, timeoutMs);
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            QCoreApplication::processEvents();
            if (done())
                return true;
            if (deadline.hasExpired())
                return false;
            slice_->start(std::chrono::milliseconds(5));
            poll_->run();
        }
    }

    // Runs the loop until a timer of its own, started now, has run out.
    void runFor(int ms) {
        bool over = false;
        const std::unique_ptr<SingleShotTimer> later = loop_->makeTimer();
        const base::Subscription ending = later->timeout.connect([&] { over = true; });
        later->start(std::chrono::milliseconds(ms));
        QVERIFY(waitFor([&] { return over; }, ms + 30000));
    }

private:
    LoopKind kind_ = LoopKind::Qt;
    std::unique_ptr<EventLoop> loop_;
    PollEventLoop* poll_ = nullptr;
    std::unique_ptr<SingleShotTimer> slice_;
    base::Subscription sliceEnded_;
};

// Every event of a signal, with its arguments, in order.
template <typename... Args> class Recorded {
public:
    explicit Recorded(base::Signal<Args...>& signal)
        : subscription_(signal.connect([this](Args... args) { events.emplace_back(args...); })) {}

    int count() const { return int(events.size()); }

    std::vector<std::tuple<std::decay_t<Args>...>> events;

private:
    base::Subscription subscription_;
};

// Runs the loop until the signal has come once more than it had.
template <typename... Args>
bool waitForMore(LoopUnderTest& loop, const Recorded<Args...>& recorded, int timeoutMs = 5000) {
    const int before = recorded.count();
    return loop.waitFor([&] { return recorded.count() > before; }, timeoutMs);
}

} // namespace quellmoor::platform::testing
