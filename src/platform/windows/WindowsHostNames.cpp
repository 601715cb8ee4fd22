#include "WindowsHostNames.h"

#include "WideText.h"

#include <windows.h>

namespace quellmoor::platform::windows {

std::optional<std::string> WindowsHostNames::toAscii(std::string_view name) const {
    const std::wstring wide = wideFromUtf8(name);
    if (wide.empty())
        return std::nullopt;
    const int needed = IdnToAscii(0, wide.data(), int(wide.size()), nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::wstring ascii(std::size_t(needed), L'\0');
    const int written = IdnToAscii(0, wide.data(), int(wide.size()), ascii.data(), needed);
    if (written <= 0)
        return std::nullopt;
    ascii.resize(std::size_t(written));
    return utf8FromWide(ascii);
}

} // namespace quellmoor::platform::windows
