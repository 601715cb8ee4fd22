#pragma once

#include <QDate>

namespace quellmoor::sync {

namespace BuildInfo {
// The day (UTC) this program was built. No time server can truthfully answer with an
// earlier date, so a reply dated before it is not applied.
QDate buildDate();
} // namespace BuildInfo

} // namespace quellmoor::sync
