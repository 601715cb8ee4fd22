#pragma once

#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/linux/LocalTime.h"
#include "platform/linux/SystemClock.h"

#include <chrono>

// A clock for accuracy benchmarks that no sync can really set: the true time is the machine's
// clock shifted by trueShiftMs, and the clock the sync reads is off from it by errorMs. The
// monotonic clocks are the machine's own.
class SimulatedClock : public quellmoor::platform::Clock {
public:
    quellmoor::base::DateTime utcNow() const override {
        return quellmoor::base::DateTime(trueUtcNow() + std::chrono::milliseconds(errorMs));
    }
    quellmoor::base::DateTime localNow() const override {
        return quellmoor::platform::localTimeAt(utcNow().utc());
    }
    std::int64_t monotonicMs() const override { return machine_.monotonicMs(); }
    std::int64_t bootTimeMs() const override { return machine_.bootTimeMs(); }
    quellmoor::base::UtcTime trueUtcNow() const {
        return machine_.utcNow().utc() + std::chrono::milliseconds(trueShiftMs);
    }

    qint64 trueShiftMs = 0;
    qint64 errorMs = 0;

private:
    quellmoor::platform::SystemClock machine_;
};

// Setting the clock moves only the simulated error.
class SimulatedClockSetter : public quellmoor::platform::ClockSetter {
public:
    explicit SimulatedClockSetter(SimulatedClock& clock) : clock_(clock) {}
    quellmoor::platform::ClockSetResult setUtc(quellmoor::base::UtcTime utc) override {
        clock_.errorMs = (utc - clock_.trueUtcNow()).count();
        ++calls;
        return quellmoor::platform::ClockSetResult::set();
    }
    int calls = 0;

private:
    SimulatedClock& clock_;
};
