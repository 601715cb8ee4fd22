#include "QtEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

namespace {
thread_local int passesRunning = 0;

// Sees every event handed out on this thread while a pass runs, and wakes the dispatcher at
// the first one: a pass that has handled something then returns rather than going on to
// sleep. Qt's glib dispatcher returns by itself; its plain Unix one (QT_NO_GLIB=1) would
// handle the posted events and then sleep until the next event or the deadline.
class PassWatch : public QObject {
public:
    PassWatch() {
        ++passesRunning;
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PassWatch() override {
        QCoreApplication::instance()->removeEventFilter(this);
        // The pass we ran inside has handled an event (the one that started us), and our
        // own wake-up may have been used up by us.
        if (--passesRunning > 0)
            wakeDispatcher();
    }
    PassWatch(const PassWatch&) = delete;
    PassWatch& operator=(const PassWatch&) = delete;

    bool eventFilter(QObject* /*watched*/, QEvent* /*event*/) override {
        if (!woken_) {
            woken_ = true;
            wakeDispatcher();
        }
        return false;
    }

private:
    static void wakeDispatcher() {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
    }
    bool woken_ = false;
};
} // namespace

void QtEventPump::processEvents(int maxWaitMs) {
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The timer's event is what ends an idle wait; a precise timer never fires early, so the
    // caller's deadline test after the pass sees the deadline reached.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(maxWaitMs);
    const PassWatch watch;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
