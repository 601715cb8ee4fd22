#pragma once

#include "platform/VisibleTextUtf8.h"

#include <QString>
#include <QStringView>

namespace quellmoor::platform {

// The same, for text that Qt holds: each UTF-16 unit is one character.
namespace VisibleText {
inline bool showsAsItself(QChar c, Keep keep) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == u'\\' || u == 0x7F)
        return false;
    if (keep == Keep::Ascii)
        return u < 0x7F;
    return u < 0x80 || u > 0x9F;
}

// One character as it is shown: itself, \\, \xHH, or \uHHHH beyond 0xFF when only ASCII stays.
inline QString shown(QChar c, Keep keep = Keep::Printable) {
    if (showsAsItself(c, keep))
        return QString(c);
    if (c == u'\\')
        return QStringLiteral("\\\\");
    const uint code = c.unicode();
    if (code <= 0xFF)
        return QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
}

inline QString visible(QStringView text, Keep keep = Keep::Printable) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        result += shown(c, keep);
    return result;
}
} // namespace VisibleText

} // namespace quellmoor::platform
