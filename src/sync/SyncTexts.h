#pragma once

#include <QLatin1StringView>

namespace quellmoor::sync {

// Every text the sync writes into the window or the log.
namespace SyncTexts {
inline constexpr QLatin1StringView SyncCaption{"Sync"};
inline constexpr QLatin1StringView CancelCaption{"Cancel"};
inline constexpr QLatin1StringView NoLastUpdate{"_"};
inline constexpr QLatin1StringView NoDifference{"--"};

inline constexpr QLatin1StringView Connecting{"Connecting..."};
inline constexpr QLatin1StringView Connected{"Connected"};
inline constexpr QLatin1StringView Aborted{"Connection Aborted"};
inline constexpr QLatin1StringView TimedOut{"Connection Timeout"};
inline constexpr QLatin1StringView ConnectionFailed{"Connection Failed"};
inline constexpr QLatin1StringView SettingClock{"Setting the clock..."};
inline constexpr QLatin1StringView Complete{"Sync Complete"};
inline constexpr QLatin1StringView QueryComplete{"Query Complete"};
inline constexpr QLatin1StringView InvalidReply{"Invalid Reply"};
inline constexpr QLatin1StringView SyncFailed{"Sync Failed"};
// The precise sync's replies contradict each other: the server's clock stepped meanwhile.
inline constexpr QLatin1StringView ServerClockStepped{"Server Clock Stepped"};

inline constexpr QLatin1StringView SecondsSuffix{" seconds"};

// The message lines of the log's entries, each written after EntryIndent.
inline constexpr QLatin1StringView EntryIndent{"    "};
inline constexpr QLatin1StringView AbortedEntry{"Connection Aborted by User"};
inline constexpr QLatin1StringView TimedOutEntry{"Connection Timed Out"};
inline constexpr QLatin1StringView ConnectionFailedEntry{"Connection Failed: "};
inline constexpr QLatin1StringView InvalidReplyEntry{"Invalid Reply from Server: "};
inline constexpr QLatin1StringView SyncFailedEntry{"Sync Failed: "};
// Followed by the reply that contradicted the ones before it.
inline constexpr QLatin1StringView ServerClockSteppedEntry{"Server Clock Stepped, Nothing Set: "};
inline constexpr QLatin1StringView DifferenceWith{" with "};
inline constexpr QLatin1StringView DifferenceTail{" time difference"};

// Message boxes: each names what failed, then gives the system's own words (%1 or %2). The
// log's errors come from the log, which names its file.
inline constexpr QLatin1StringView ConnectFailed{"Could not connect to the time server %1: %2"};
inline constexpr QLatin1StringView ClockNotSet{"The clock was not set: %1"};
inline constexpr QLatin1StringView ClockSyncedBySystem{
    "The clock was not set: %1\n"
    "\n"
    "This system already keeps its clock in step by itself (automatic time synchronisation). "
    "To let Quellmoor set the clock instead, switch off automatic time in the desktop's "
    "Date & Time settings, or run:\n"
    "\n"
    "    timedatectl set-ntp false"};
// The offer made, by hand only, when the system keeps the clock in step itself: %1 the
// system's words, %2 the difference ("3 seconds").
inline constexpr QLatin1StringView AutomaticTimeOffer{
    "The clock was not set: %1\n"
    "\n"
    "This system keeps its clock in step by itself (automatic time synchronisation) and does "
    "not let it be set by hand. The time server's clock differs from this one by %2.\n"
    "\n"
    "Quellmoor can switch automatic time off and then set the clock. Automatic time stays off "
    "until you switch it on again in the desktop's Date & Time settings, or with:\n"
    "\n"
    "    timedatectl set-ntp true"};
inline constexpr QLatin1StringView SwitchAutomaticTimeOff{
    "Switch Automatic Time Off and Set the Clock"};
inline constexpr QLatin1StringView LeaveAutomaticTime{"Leave It As It Is"};
inline constexpr QLatin1StringView AutomaticTimeNotOff{"Automatic time was not switched off: %1"};
// The precise sync: its progress in the status (%1 replies so far, %2 at most) and its estimate
// so far in the time difference (%1 the offset, %2 the uncertainty, in seconds), each short
// enough for its one-line field; and what its outcome adds to the message (%1 the offset, %2
// the uncertainty, in seconds, %3 replies).
inline constexpr QLatin1StringView PreciseProgress{"Precise Sync: %1 of %2"};
inline constexpr QLatin1StringView PreciseSoFar{"%1 s \xb1%2 s"};
inline constexpr QLatin1StringView PreciseEstimate{" (offset %1 s +/- %2 s, %3 queries)"};
} // namespace SyncTexts

} // namespace quellmoor::sync
