#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

// Reading of the server's Daytime text: the date at positions 7-15 (YY-MM-DD) and the UTC
// time of day at positions 16-24 (HH:MM:SS), each trimmed of spaces.
namespace DaytimeReply {
QString dateText(const QString& netTime);
QString timeText(const QString& netTime);

// The two-digit year goes to the century that puts the date nearest to `today`.
std::optional<QDate> readDate(const QString& dateText, const QDate& today);
std::optional<QTime> readTime(const QString& timeText);

// NIST's layout, "JJJJJ YY-MM-DD HH:MM:SS TT L H msADV UTC(NIST) OTM", carries a health
// digit H: 0 when the server's time is good, anything else when it must not be used. True
// only for a reply in that layout whose H is not 0; other layouts carry no such claim.
bool saysUnhealthy(const QString& netTime);

// The reply's date and time as one UTC value, or nothing when either is unusable or the
// server says its time is not to be trusted.
std::optional<QDateTime> readUtc(const QString& netTime, const QDate& today);

// The reply as the log shows it: printable ASCII as it came, every other byte as \xHH and
// the backslash as \\, at most maxLength characters, a byte shown whole or not at all.
QString printable(const QString& netTime, int maxLength = 48);
} // namespace DaytimeReply
