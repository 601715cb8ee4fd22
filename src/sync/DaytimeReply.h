#pragma once

#include "base/DateTime.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quellmoor::sync {

// Reading of the server's Daytime text, bytes as they came, one character per byte: the date
// at positions 7-15 (YY-MM-DD) and the UTC time of day at positions 16-24 (HH:MM:SS), each
// trimmed of spaces.
namespace DaytimeReply {
using Date = std::chrono::year_month_day;

// The time of day has come in full once the reply holds this many characters; a shorter
// reply's time is whole only once the reply has ended.
inline constexpr std::size_t TimeOfDayEnd = 24;

std::string dateText(std::string_view netTime);
std::string timeText(std::string_view netTime);

// The day a reply's first field names as a Modified Julian Day (days since 17 November
// 1858), as NIST's servers send it before the date: five digits, blanks at either end aside.
std::optional<Date> dayNumberDate(std::string_view netTime);

// The two-digit year's century comes from the reply and this build, never from the clock
// being corrected, which may be decades off: it is the century of `named` (the day the reply's
// day number names) when that day reads as the same YY-MM-DD; otherwise the one that puts the
// date on or after `earliest` and before the same month and day a hundred years later. An
// `earliest` that is no day (not ok()) allows no date.
std::optional<Date> readDate(std::string_view dateText, const Date& earliest,
                             const std::optional<Date>& named = std::nullopt);
// The time of day, in whole seconds since midnight.
std::optional<std::chrono::seconds> readTime(std::string_view timeText);

// NIST's layout, "JJJJJ YY-MM-DD HH:MM:SS TT L H msADV UTC(NIST) OTM", carries a health
// digit H: 0 when the server's time is good, anything else when it must not be used. True
// only for a reply in that layout whose H is not 0; other layouts carry no such claim.
bool saysUnhealthy(std::string_view netTime);

// The reply's date and time as one UTC value, or nothing when either is unusable, when the
// date lies before `earliest` (no server can truthfully name such a day; without an earliest
// day no century can be chosen) or when the server says its time is not to be trusted.
std::optional<base::DateTime> readUtc(std::string_view netTime, const Date& earliest);

// The reply as the log shows it: printable ASCII as it came, every other byte as \xHH and
// the backslash as \\, at most maxLength characters, a byte shown whole or not at all.
std::string printable(std::string_view netTime, std::size_t maxLength = 48);
// A Daytime reply is one line, which NIST's servers also begin with a line end: it is whole
// once a line end follows some text of it.
bool lineHasEnded(std::string_view received);
} // namespace DaytimeReply

} // namespace quellmoor::sync
