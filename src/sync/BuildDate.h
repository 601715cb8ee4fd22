#pragma once

#include <chrono>

namespace quellmoor::sync {

namespace BuildInfo {
// The day (UTC) this program was built. No time server can truthfully answer with an
// earlier date, so a reply dated before it is not applied. A build day that does not read as
// YYYY-MM-DD is no day at all (not ok()), and then no reply is applied.
std::chrono::year_month_day buildDate();

// "YYYY-MM-DD", four, two and two ASCII digits, naming a day that exists; otherwise a value
// that is not ok().
std::chrono::year_month_day readIsoDate(const char* text);
} // namespace BuildInfo

} // namespace quellmoor::sync
