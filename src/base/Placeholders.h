#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quellmoor::base {

namespace placeholders {
inline std::string textOf(std::string_view text) {
    return std::string(text);
}

// Whole numbers in decimal; a character or a truth value is no number here.
template <std::integral Number>
requires(!std::same_as<Number, bool> && !std::same_as<Number, char>) std::string
    textOf(Number number) {
    return std::to_string(number);
}

inline std::string filled(std::string_view pattern, std::span<const std::string> texts) {
    std::string result;
    result.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        const bool marks =
            c == '%' && at + 1 < pattern.size() && pattern[at + 1] >= '1' && pattern[at + 1] <= '9';
        const std::size_t index = marks ? std::size_t(pattern[at + 1] - '1') : texts.size();
        if (index >= texts.size()) {
            result += c;
            continue;
        }
        result += texts[index];
        ++at;
    }
    return result;
}
} // namespace placeholders

// The pattern with %1 to %9 replaced by the texts given, the first for %1, the second for %2,
// each as often as it occurs; a number is written in decimal. A placeholder with no text
// given stays as it is. Texts are put in once and never read again for placeholders, so a
// path that itself holds "%2" comes out whole.
template <typename... Texts>
std::string fillPlaceholders(std::string_view pattern, const Texts&... texts) {
    static_assert(sizeof...(Texts) <= 9, "only %1 to %9 are filled");
    const std::array<std::string, sizeof...(Texts)> filling{placeholders::textOf(texts)...};
    return placeholders::filled(pattern, filling);
}

} // namespace quellmoor::base
