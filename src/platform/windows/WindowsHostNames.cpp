#include "WindowsHostNames.h"

#include "WideText.h"

#include <windows.h>

namespace quellmoor::platform::windows {

namespace {
std::optional<std::wstring> labelToAscii(const std::wstring& label) {
    const int needed = IdnToAscii(0, label.data(), int(label.size()), nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::wstring ascii(std::size_t(needed), L'\0');
    const int written = IdnToAscii(0, label.data(), int(label.size()), ascii.data(), needed);
    if (written <= 0)
        return std::nullopt;
    ascii.resize(std::size_t(written));
    return ascii;
}
} // namespace

// Label by label: IdnToAscii refuses a whole name longer than a name may be, and the caller
// is to tell that refusal by the length of the ASCII form. An empty label stays empty, for the
// caller to judge.
std::optional<std::string> WindowsHostNames::toAscii(std::string_view name) const {
    const std::wstring wide = wideFromUtf8(name);
    if (wide.empty())
        return std::nullopt;
    std::wstring ascii;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = wide.find(L'.', start);
        const std::wstring label = wide.substr(start, dot - start);
        if (!label.empty()) {
            const std::optional<std::wstring> converted = labelToAscii(label);
            if (!converted)
                return std::nullopt;
            ascii += *converted;
        }
        if (dot == std::wstring::npos)
            break;
        ascii += L'.';
        start = dot + 1;
    }
    return utf8FromWide(ascii);
}

} // namespace quellmoor::platform::windows
