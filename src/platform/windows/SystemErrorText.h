#pragma once

#include <string>

namespace quellmoor::platform::windows {

// Windows' own words for an error code (GetLastError(), WSAGetLastError()), in UTF-8, without
// the line break the system ends them with, and made visible (VisibleText): the message
// tables are outside text. A code the system has no words for is named by its number.
std::string systemErrorText(unsigned long code);

} // namespace quellmoor::platform::windows
