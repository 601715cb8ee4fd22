#pragma once

#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/linux/SystemClock.h"

// A clock for accuracy benchmarks that no sync can really set: the true time is the machine's
// clock shifted by trueShiftMs, and the clock the sync reads is off from it by errorMs. The
// monotonic clocks are the machine's own.
class SimulatedClock : public quellmoor::platform::Clock {
public:
    QDateTime utcNow() const override { return trueUtcNow().addMSecs(errorMs); }
    QDateTime localNow() const override { return utcNow().toLocalTime(); }
    qint64 monotonicMs() const override { return machine_.monotonicMs(); }
    qint64 bootTimeMs() const override { return machine_.bootTimeMs(); }
    QDateTime trueUtcNow() const { return machine_.utcNow().addMSecs(trueShiftMs); }

    qint64 trueShiftMs = 0;
    qint64 errorMs = 0;

private:
    quellmoor::platform::SystemClock machine_;
};

// Setting the clock moves only the simulated error.
class SimulatedClockSetter : public quellmoor::platform::ClockSetter {
public:
    explicit SimulatedClockSetter(SimulatedClock& clock) : clock_(clock) {}
    quellmoor::platform::ClockSetResult setUtc(const QDateTime& utc) override {
        clock_.errorMs = clock_.trueUtcNow().msecsTo(utc);
        ++calls;
        return quellmoor::platform::ClockSetResult::set();
    }
    int calls = 0;

private:
    SimulatedClock& clock_;
};
