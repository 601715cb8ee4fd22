#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellmoor::base {

// Text crosses between the folders still written with Qt and those in standard C++ here, as
// UTF-8 both ways, so that no character of the user's language is lost on the way.
inline QString qtText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline std::string utf8Text(const QString& text) {
    return text.toStdString();
}

// A reason that may be missing, as each side holds it.
inline std::optional<QString> qtReason(const std::optional<std::string>& utf8) {
    if (!utf8)
        return std::nullopt;
    return qtText(*utf8);
}

inline QStringList qtTextList(const std::vector<std::string>& utf8) {
    QStringList list;
    list.reserve(qsizetype(utf8.size()));
    for (const std::string& text : utf8)
        list.append(qtText(text));
    return list;
}

// Bytes as they are, with no conversion.
inline std::string_view bytesOf(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace quellmoor::base
