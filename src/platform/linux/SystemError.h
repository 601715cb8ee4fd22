#pragma once

#include <string>
#include <string_view>

namespace quellmoor::platform {

// The C library's words for an errno value, in UTF-8.
std::string systemError(int error);

// Text in the locale's character set as UTF-8, as far as it is UTF-8 already: each byte that
// starts no UTF-8 character becomes U+FFFD.
std::string utf8OrReplaced(std::string_view text);

} // namespace quellmoor::platform
