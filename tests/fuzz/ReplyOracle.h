#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// An independent reading of a well-formed Daytime reply, for the fuzz targets to hold the
// program's reading against: "YY-MM-DD" at positions 7-15 and "HH:MM:SS" at positions
// 16-24, each padded with spaces only, ASCII digits only, and a date and time that exist.
// The century is the one that puts the date nearest to `today`.
namespace ReplyOracle {
std::optional<QDateTime> wellFormedUtc(const QString& netTime, const QDate& today);
} // namespace ReplyOracle
