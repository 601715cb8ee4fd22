#pragma once

#include <string>
#include <string_view>

namespace quellmoor::platform::windows {

// Windows speaks UTF-16 in its wide calls; the program's texts are UTF-8. A byte that starts
// no character becomes U+FFFD on the way in, an unpaired surrogate U+FFFD on the way out, so
// that each side always receives valid text.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

} // namespace quellmoor::platform::windows
