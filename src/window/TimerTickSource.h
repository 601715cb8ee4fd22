#pragma once

#include "platform/Clock.h"
#include "view/TickSource.h"

#include <QObject>

class QTimer;

// The window's tmrUpdate as a tick source that keeps to the monotonic clock: tick N comes N
// periods after the start, however late the ones before it were delivered. A repeating timer
// would let every late tick, and every rounding of a coarse timer, push the rest back, and
// over a day of hourly syncs that adds up to minutes.
//
// Each tick is a single shot armed for the next point of that grid. When the event loop was
// held up past more than one point, the ticks that fell due meanwhile come as one: a timer
// that misses a tick does not make up for it, and the next one is again on the grid.
//
// The timer's own interval at construction is the period. Ticks reach the program through the
// timer's timeout(); this object's connection to it is made first, so the next tick is armed
// before any handler runs, also one that stays inside a message box.
class TimerTickSource : public QObject, public TickSource {
    Q_OBJECT
public:
    TimerTickSource(QTimer& timer, const Clock& clock);

    void start() override;
    void stop() override;
    bool isActive() const override;

    qint64 periodMs() const { return periodMs_; }

private:
    void onTimeout();
    void armNextTick();

    QTimer& timer_;
    const Clock& clock_;
    const qint64 periodMs_;
    qint64 startedAtMs_ = 0;
    qint64 ticksDelivered_ = 0;
};
