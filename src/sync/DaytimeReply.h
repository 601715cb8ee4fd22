#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace quellmoor::sync {

// Reading of the server's Daytime text: the date at positions 7-15 (YY-MM-DD) and the UTC
// time of day at positions 16-24 (HH:MM:SS), each trimmed of spaces.
namespace DaytimeReply {
// The time of day has come in full once the reply holds this many characters; a shorter
// reply's time is whole only once the reply has ended.
inline constexpr int TimeOfDayEnd = 24;

QString dateText(const QString& netTime);
QString timeText(const QString& netTime);

// The day a reply's first field names as a Modified Julian Day (days since 17 November
// 1858), as NIST's servers send it before the date: five digits, blanks at either end aside.
std::optional<QDate> dayNumberDate(const QString& netTime);

// The two-digit year's century comes from the reply and this build, never from the clock
// being corrected, which may be decades off: it is the century of `named` (the day the reply's
// day number names) when that day reads as the same YY-MM-DD; otherwise the one that puts the
// date on or after `earliest` and before the same month and day a hundred years later.
std::optional<QDate> readDate(const QString& dateText, const QDate& earliest,
                              const std::optional<QDate>& named = std::nullopt);
std::optional<QTime> readTime(const QString& timeText);

// NIST's layout, "JJJJJ YY-MM-DD HH:MM:SS TT L H msADV UTC(NIST) OTM", carries a health
// digit H: 0 when the server's time is good, anything else when it must not be used. True
// only for a reply in that layout whose H is not 0; other layouts carry no such claim.
bool saysUnhealthy(const QString& netTime);

// The reply's date and time as one UTC value, or nothing when either is unusable, when the
// date lies before `earliest` (no server can truthfully name such a day; without an earliest
// day no century can be chosen) or when the server says its time is not to be trusted.
std::optional<QDateTime> readUtc(const QString& netTime, const QDate& earliest);

// The reply as the log shows it: printable ASCII as it came, every other byte as \xHH and
// the backslash as \\, at most maxLength characters, a byte shown whole or not at all.
QString printable(const QString& netTime, int maxLength = 48);
// A Daytime reply is one line, which NIST's servers also begin with a line end: it is whole
// once a line end follows some text of it.
bool lineHasEnded(const QString& received);
} // namespace DaytimeReply

} // namespace quellmoor::sync
