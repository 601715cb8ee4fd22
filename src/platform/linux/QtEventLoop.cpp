#include "QtEventLoop.h"

#include "QtSingleShotTimer.h"

#include <QSocketNotifier>

namespace quellmoor::platform {

namespace {
class QtWatch : public EventLoop::Watch {
public:
    QtWatch(int descriptor, QSocketNotifier::Type type, std::function<void()> ready)
        : notifier_(new QSocketNotifier(descriptor, type)), delivering_(std::make_shared<int>(0)) {
        // Qt keeps the slot, and with it what it holds, alive while it is being called, also
        // when the watch ends inside the call.
        QObject::connect(notifier_, &QSocketNotifier::activated,
                         [delivering = delivering_, ready = std::move(ready)] {
                             ++*delivering;
                             ready();
                             --*delivering;
                         });
    }
    // A notifier that is in the middle of emitting is switched off at once and deleted once
    // its emission is over.
    ~QtWatch() override {
        notifier_->setEnabled(false);
        QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
        if (*delivering_ > 0)
            notifier_->deleteLater();
        else
            delete notifier_;
    }
    QtWatch(const QtWatch&) = delete;
    QtWatch& operator=(const QtWatch&) = delete;

    void setEnabled(bool enabled) override { notifier_->setEnabled(enabled); }

private:
    QSocketNotifier* notifier_;
    // How deep the callback runs: a nested event loop may call it again.
    std::shared_ptr<int> delivering_;
};
} // namespace

std::unique_ptr<EventLoop::Watch> QtEventLoop::watch(int descriptor, Readiness readiness,
                                                     std::function<void()> ready) {
    const auto type =
        readiness == Readiness::Readable ? QSocketNotifier::Read : QSocketNotifier::Write;
    return std::make_unique<QtWatch>(descriptor, type, std::move(ready));
}

std::unique_ptr<SingleShotTimer> QtEventLoop::makeTimer() {
    return std::make_unique<QtSingleShotTimer>();
}

} // namespace quellmoor::platform
