#pragma once

#include "platform/Clock.h"
#include "view/TickSource.h"

#include <QObject>

class QTimer;

// The window's tmrUpdate as a tick source that keeps to the monotonic clock: tick N comes N
// periods after the start, however late the ones before it were delivered. A repeating timer
// drifts: a coarse one may go off a few percent early or late, which on a busy machine added
// up to more than two minutes over a day of hourly syncs, and one held up past its next tick
// drops that tick.
//
// Each tick is a single shot armed for the next point of that grid. When the event loop was
// held up past more than one point, the ticks that fell due meanwhile are all delivered, one
// after the other, so the count of ticks stays the count of whole periods gone by.
//
// The timer's own interval at construction is the period. The next shot is armed before a
// tick is delivered, so the ticks go on while a handler stays inside a message box.
class TimerTickSource : public QObject, public TickSource {
    Q_OBJECT
public:
    TimerTickSource(QTimer& timer, const Clock& clock);

    void start() override;
    void stop() override;
    bool isActive() const override;

    qint64 periodMs() const { return periodMs_; }

signals:
    void ticked();

private:
    void onTimeout();
    void armNextTick();

    QTimer& timer_;
    const Clock& clock_;
    const qint64 periodMs_;
    qint64 startedAtMs_ = 0;
    qint64 ticksDelivered_ = 0;
    quint64 starts_ = 0;
};
