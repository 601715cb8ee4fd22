#pragma once

#include <QString>
#include <QStringView>

namespace quellmoor::platform {

// Text that came from outside the program (a server's reply, a service's error, the system's
// words) as it may go into the log, a message box or a terminal: a control character there
// would end a log line early or act on the terminal, so each is shown as \xHH instead. The
// backslash is shown as \\, so that what is shown reads back to exactly what came.
namespace VisibleText {
enum class Keep {
    // Every printable character stays as it is: text whose characters are known.
    Printable,
    // Only printable ASCII stays: bytes in no known character set, such as a server's reply,
    // each of them one character.
    Ascii,
};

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
