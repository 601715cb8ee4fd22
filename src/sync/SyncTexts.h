#pragma once

#include <QLatin1StringView>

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
inline constexpr QLatin1StringView Complete{"Sync Complete"};
inline constexpr QLatin1StringView QueryComplete{"Query Complete"};
inline constexpr QLatin1StringView InvalidReply{"Invalid Reply"};
inline constexpr QLatin1StringView SyncFailed{"Sync Failed"};

inline constexpr QLatin1StringView SecondsSuffix{" seconds"};

inline constexpr QLatin1StringView AbortedEntry{"    Connection Aborted by User"};
inline constexpr QLatin1StringView TimedOutEntry{"    Connection Timed Out"};
inline constexpr QLatin1StringView InvalidReplyEntry{"    Invalid Reply from Server: "};
inline constexpr QLatin1StringView SyncFailedEntry{"    Sync Failed: "};
inline constexpr QLatin1StringView EntryIndent{"    "};
inline constexpr QLatin1StringView DifferenceWith{" with "};
inline constexpr QLatin1StringView DifferenceTail{" time difference"};
} // namespace SyncTexts
