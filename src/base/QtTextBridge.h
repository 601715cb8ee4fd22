#pragma once

// Text between the Qt code and the seams that speak UTF-8 std::string, for as long as both
// kinds meet. Header-only, so that the folder itself stays free of Qt: only code that has Qt
// already includes it.

#include <QLatin1StringView>
#include <QString>

#include <string>
#include <string_view>

namespace quellmoor::base {

inline std::string toUtf8(const QString& text) {
    return text.toStdString();
}

// Latin-1 is not UTF-8 above 127: every character is converted, never copied as a byte.
inline std::string toUtf8(QLatin1StringView text) {
    return QString(text).toStdString();
}

inline QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace quellmoor::base
