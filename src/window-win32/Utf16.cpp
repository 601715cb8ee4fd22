/*
 * Converts text between UTF-8 and UTF-16 by calling the Windows conversion twice, first without a
 * buffer to learn the length, then to fill a string of just that length.
 */
#include "Utf16.h"

#include <windows.h>

namespace quellmoor::window_win32 {

std::wstring toUtf16(std::string_view utf8) {
    // Windows treats a length of zero as an error, so empty text returns early.
    if (utf8.empty())
        return {};
    const int size = int(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(std::size_t(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

std::string toUtf8(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int size = int(utf16.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(std::size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

} // namespace quellmoor::window_win32
