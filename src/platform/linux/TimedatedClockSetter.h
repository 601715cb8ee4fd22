#pragma once

#include "BusConnection.h"
#include "EventLoop.h"

#include "platform/Clock.h"
#include "platform/ClockSetter.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quellmoor::platform {

// Sets the clock through systemd-timedated (org.freedesktop.timedate1.SetTime) on the system
// bus, which honours DBUS_SYSTEM_BUS_ADDRESS. The time goes over as an offset from the local
// clock, measured just before the call, so a wait for polkit's password prompt does not
// shift it: timedated adds the time its own checks took. A request waits for the answer
// while the event loop runs, for up to CallTimeoutMs; setUtc blocks for it.
class TimedatedClockSetter : public ClockSetter {
public:
    static constexpr int CallTimeoutMs = 5 * 60 * 1000;
    static constexpr char Service[] = "org.freedesktop.timedate1";
    static constexpr char ObjectPath[] = "/org/freedesktop/timedate1";
    static constexpr char Interface[] = "org.freedesktop.timedate1";
    // The refusal while automatic time synchronisation (NTP) is on.
    static constexpr char AutomaticTimeSyncError[] =
        "org.freedesktop.timedate1.AutomaticTimeSyncEnabled";

    // On the system bus, or on the bus at `busAddress` when one is given; the answers to
    // requests come from `loop`.
    TimedatedClockSetter(const Clock& clock, EventLoop& loop, const std::string& busAddress = {});

    // Refused carries timedated's message ("Automatic time synchronization is enabled"),
    // or the error's name when it sent none, with its control characters shown as \xHH; the
    // cause tells the NTP refusal apart.
    ClockSetResult setUtc(base::UtcTime utc) override;
    void requestUtc(base::UtcTime utc, ClockSetAnswer answer) override;
    // SetNTP(false), allowed to ask for a password.
    void requestAutomaticTimeOff(ClockSetAnswer answer) override;

    struct Attempt {
        ClockSetResult result;
        // The service could not be reached or started: nothing was asked of it.
        bool serviceMissing = false;
    };
    Attempt trySetUtc(base::UtcTime utc);
    using AttemptAnswer = std::function<void(const Attempt&)>;
    void tryRequestUtc(base::UtcTime utc, AttemptAnswer answer);

    // The service runs on the bus or the bus can start it.
    bool isAvailable() const;

private:
    // Nothing to ask when the bus is no good: the attempt's answer is at hand.
    std::optional<Attempt> unaskable() const;
    // The bus's own answers about the service's name.
    bool serviceHasOwner() const;
    bool serviceIsActivatable() const;
    static Attempt attemptFrom(const BusConnection::Reply& reply);

    const Clock& clock_;
    // Owns the calls still waiting for an answer, so that none outlives the setter.
    mutable BusConnection bus_;
};

} // namespace quellmoor::platform
