#pragma once

#include <string>

namespace quellmoor::platform {

// The C library's words for an errno value, in UTF-8.
std::string systemError(int error);

} // namespace quellmoor::platform
