#pragma once

#include "PlatformTexts.h"
#include "base/Translate.h"

#include "base/DateTime.h"

#include <functional>
#include <string>
#include <utility>

namespace quellmoor::platform {

struct ClockSetResult {
    enum Kind {
        Set,     // the system clock now reads the value
        NotSet,  // by design: a dry run that only queries
        Refused, // the system said no; reason says why
    };
    // Why a refusal came, where the caller can do better than repeat the reason.
    enum class Cause {
        Other,
        // The system keeps the clock in step itself (NTP) and will not have it set by hand.
        AutomaticTimeSync,
    };
    Kind kind = Refused;
    std::string reason;
    Cause cause = Cause::Other;

    static ClockSetResult set() { return {Set, {}}; }
    static ClockSetResult notSet() { return {NotSet, {}}; }
    static ClockSetResult refused(std::string why, Cause cause = Cause::Other) {
        return {Refused, std::move(why), cause};
    }
};

using ClockSetAnswer = std::function<void(const ClockSetResult&)>;

// Sets the system clock to a UTC value, to the millisecond the value carries.
class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // Sets the clock and returns once the system has answered.
    virtual ClockSetResult setUtc(base::UtcTime utc) = 0;
    // Asks for the clock to be set and returns; the answer comes through `answer` on this
    // thread, at once or, for a setter that waits for the system (a time service that first
    // asks the user for a password), later from the event loop, which runs meanwhile.
    virtual void requestUtc(base::UtcTime utc, ClockSetAnswer answer) { answer(setUtc(utc)); }
    // Asks the system to stop keeping the clock in step by itself (automatic time, NTP), so
    // that it may be set by hand; Set when it has. Only ever at the user's word.
    virtual void requestAutomaticTimeOff(ClockSetAnswer answer) {
        answer(ClockSetResult::refused(std::string(base::tr(PlatformTexts::NoAutomaticTimeHere))));
    }
    // False for a setter that never changes the clock (the dry run), so that a caller which
    // decides to leave the clock alone can still tell a query from a sync.
    virtual bool changesClock() const { return true; }
};

} // namespace quellmoor::platform
