#include "Idn2HostNames.h"

#include <idn2.h>

#include <algorithm>
#include <memory>

namespace quellmoor::platform {

namespace {
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::string> labelToAscii(std::string_view label) {
    // Judging an ASCII label is the caller's: it is one already.
    if (isAscii(label))
        return std::string(label);
    const std::string text(label);
    char* converted = nullptr;
    const int status = idn2_to_ascii_8z(text.c_str(), &converted, IDN2_NONTRANSITIONAL);
    const std::unique_ptr<char, decltype(&idn2_free)> owned(converted, &idn2_free);
    if (status != IDN2_OK || !converted || *converted == '\0')
        return std::nullopt;
    return std::string(converted);
}
} // namespace

// Label by label, so that a name too long for the resolver still has its ASCII form, and the
// caller can say what is too long rather than that the name is wrong.
std::optional<std::string> Idn2HostNames::toAscii(std::string_view name) const {
    // libidn2 reads up to the first NUL; a name that holds one is not a name.
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string ascii;
    for (std::size_t from = 0;;) {
        const std::size_t dot = name.find('.', from);
        const std::string_view label =
            name.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
        const std::optional<std::string> converted = labelToAscii(label);
        if (!converted)
            return std::nullopt;
        ascii += *converted;
        if (dot == std::string_view::npos)
            return ascii;
        ascii += '.';
        from = dot + 1;
    }
}

} // namespace quellmoor::platform
