#pragma once

// Text between the code still written with Qt and the folders that speak UTF-8 std::string,
// for as long as both kinds meet: UTF-8 both ways, so that no character of the user's language
// is lost on the way. Header-only, so that the folder itself stays free of Qt: only code that
// has Qt already includes it.

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A reason that may be missing, as each side holds it.
inline std::optional<QString> qtReason(const std::optional<std::string>& utf8) {
    if (!utf8)
        return std::nullopt;
    return fromUtf8(*utf8);
}

inline QStringList qtTextList(const std::vector<std::string>& utf8) {
    QStringList list;
    list.reserve(qsizetype(utf8.size()));
    for (const std::string& text : utf8)
        list.append(fromUtf8(text));
    return list;
}

// Bytes as they are, with no conversion.
inline std::string_view bytesOf(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace quellmoor::base
