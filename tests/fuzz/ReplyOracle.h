#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// An independent reading of a Daytime reply, for the fuzz targets to hold the program's
// reading against. A reply is usable when it holds "YY-MM-DD" at positions 7-15 and
// "HH:MM:SS" at positions 16-24, each padded with spaces only, ASCII digits only, naming a
// date and time that exist; when it is not in NIST's layout with a health digit other than 0;
// and when its date is not before `earliest`.
//
// The century: when the first six characters are five digits between ASCII blanks, they are
// the reply's Modified Julian Day, and the year ending in YY that puts the date on that day
// is the one. Otherwise it is the year ending in YY whose month and day lie on or after
// `earliest` and before the same month and day a hundred years later.
namespace ReplyOracle {
std::optional<QDateTime> usableUtc(const QString& netTime, const QDate& earliest);
} // namespace ReplyOracle
