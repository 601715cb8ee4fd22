#pragma once

// For the sync's state machines, which still gather the reply in a QString (one character per
// byte) while the reply's reading takes its bytes.

#include "DaytimeReply.h"

#include <QString>
#include <string>

namespace quellmoor::sync {

inline std::string replyBytes(const QString& reply) {
    return reply.toLatin1().toStdString();
}

// What the log shows of the reply: printable ASCII alone.
inline QString shownReply(const QString& reply) {
    return QString::fromLatin1(DaytimeReply::printable(replyBytes(reply)));
}

} // namespace quellmoor::sync
