#pragma once

#include <string>
#include <string_view>

namespace quellmoor::window_win32 {

// The seams speak UTF-8 and Windows' wide calls UTF-16: text crosses here, and only here.
// Bytes that are no UTF-8 arrive as U+FFFD rather than being dropped.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

} // namespace quellmoor::window_win32
