#pragma once

#include "base/Translate.h"

#include <string>
#include <string_view>

namespace quellmoor::sync {

// Every text the sync writes into the window or the log, in UTF-8. Those the user reads pass
// through base::tr; the log's entries (the ...Entry texts, EntryIndent, DifferenceWith,
// DifferenceTail and PreciseEstimate) are records and never do.
namespace SyncTexts {
inline constexpr std::string_view SyncCaption{"Sync"};
inline constexpr std::string_view CancelCaption{"Cancel"};
inline constexpr std::string_view NoLastUpdate{"_"};
inline constexpr std::string_view NoDifference{"--"};

inline constexpr std::string_view Connecting{"Connecting..."};
inline constexpr std::string_view Connected{"Connected"};
inline constexpr std::string_view Aborted{"Connection Aborted"};
inline constexpr std::string_view TimedOut{"Connection Timeout"};
inline constexpr std::string_view ConnectionFailed{"Connection Failed"};
inline constexpr std::string_view SettingClock{"Setting the clock..."};
inline constexpr std::string_view Complete{"Sync Complete"};
inline constexpr std::string_view QueryComplete{"Query Complete"};
inline constexpr std::string_view InvalidReply{"Invalid Reply"};
inline constexpr std::string_view SyncFailed{"Sync Failed"};
// The precise sync's replies contradict each other: the server's clock stepped meanwhile.
inline constexpr std::string_view ServerClockStepped{"Server Clock Stepped"};

inline constexpr std::string_view SecondsSuffix{" seconds"};

// The message lines of the log's entries, each written after EntryIndent.
inline constexpr std::string_view EntryIndent{"    "};
inline constexpr std::string_view AbortedEntry{"Connection Aborted by User"};
inline constexpr std::string_view TimedOutEntry{"Connection Timed Out"};
inline constexpr std::string_view ConnectionFailedEntry{"Connection Failed: "};
inline constexpr std::string_view InvalidReplyEntry{"Invalid Reply from Server: "};
inline constexpr std::string_view SyncFailedEntry{"Sync Failed: "};
// Followed by the reply that contradicted the ones before it.
inline constexpr std::string_view ServerClockSteppedEntry{"Server Clock Stepped, Nothing Set: "};
inline constexpr std::string_view DifferenceWith{" with "};
inline constexpr std::string_view DifferenceTail{" time difference"};

// Message boxes: each names what failed, then gives the system's own words (%1 or %2). The
// log's errors come from the log, which names its file.
inline constexpr std::string_view ConnectFailed{"Could not connect to the time server %1: %2"};
inline constexpr std::string_view ClockNotSet{"The clock was not set: %1"};
inline constexpr std::string_view ClockSyncedBySystem{
    "The clock was not set: %1\n"
    "\n"
    "This system already keeps its clock in step by itself (automatic time synchronisation). "
    "To let Quellmoor set the clock instead, switch off automatic time in the desktop's "
    "Date & Time settings, or run:\n"
    "\n"
    "    timedatectl set-ntp false"};
// The offer made, by hand only, when the system keeps the clock in step itself: %1 the
// system's words, %2 the difference ("3 seconds").
inline constexpr std::string_view AutomaticTimeOffer{
    "The clock was not set: %1\n"
    "\n"
    "This system keeps its clock in step by itself (automatic time synchronisation) and does "
    "not let it be set by hand. The time server's clock differs from this one by %2.\n"
    "\n"
    "Quellmoor can switch automatic time off and then set the clock. Automatic time stays off "
    "until you switch it on again in the desktop's Date & Time settings, or with:\n"
    "\n"
    "    timedatectl set-ntp true"};
inline constexpr std::string_view SwitchAutomaticTimeOff{
    "Switch Automatic Time Off and Set the Clock"};
inline constexpr std::string_view LeaveAutomaticTime{"Leave It As It Is"};
inline constexpr std::string_view AutomaticTimeNotOff{"Automatic time was not switched off: %1"};
// The precise sync: its progress in the status (%1 replies so far, %2 at most) and its estimate
// so far in the time difference (%1 the offset, %2 the uncertainty, in seconds), each short
// enough for its one-line field; and what its outcome adds to the message (%1 the offset, %2
// the uncertainty, in seconds, %3 replies).
inline constexpr std::string_view PreciseProgress{"Precise Sync: %1 of %2"};
inline constexpr std::string_view PreciseSoFar{"%1 s \xc2\xb1%2 s"};
inline constexpr std::string_view PreciseEstimate{" (offset %1 s +/- %2 s, %3 queries)"};
} // namespace SyncTexts

// A text the user reads, through the translation.
inline std::string uiText(std::string_view text) {
    return std::string(base::tr(text));
}

// A text of the log's entries, which stays as it is whatever the user's language.
inline std::string logText(std::string_view text) {
    return std::string(text);
}

} // namespace quellmoor::sync
