#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quellmoor::platform {

// Text that came from outside the program (a server's reply, a service's error, the system's
// words) as it may go into the log, a message box or a terminal: a control character there
// would end a log line early or act on the terminal, so each is shown as \xHH instead. The
// backslash is shown as \\, so that what is shown reads back to exactly what came.
namespace VisibleText {
enum class Keep {
    // Every printable character stays as it is: text whose characters are known.
    Printable,
    // Only printable ASCII stays: bytes in no known character set, such as a server's reply,
    // each of them one character.
    Ascii,
};

namespace utf8 {
// One character read from UTF-8; a length of 0 marks a byte that starts no character: a lone
// continuation byte, a sequence cut short, an overlong form, a surrogate or a code beyond
// U+10FFFF.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

inline Decoded decodeAt(std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t length = lead < 0xC2   ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || at + length > text.size())
        return {};
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byteAt(at + i);
        if ((next & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (next & 0x3F);
    }
    constexpr std::array<char32_t, 5> Smallest{0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < Smallest[length] || surrogate || code > 0x10FFFF)
        return {};
    return {code, length};
}

inline void appendEscape(std::string& to, char marker, unsigned value, int digits) {
    constexpr char Hex[] = "0123456789abcdef";
    to += '\\';
    to += marker;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        to += Hex[(value >> shift) & 0xF];
}

inline bool showsAsItself(char32_t code, Keep keep) {
    if (code < 0x20 || code == U'\\' || code == 0x7F)
        return false;
    if (keep == Keep::Ascii)
        return code < 0x7F;
    return code < 0x80 || code > 0x9F;
}

// A character beyond the first 256 is shown by its UTF-16 units, as a program that holds text
// in UTF-16 would show it: a character beyond U+FFFF as its two surrogates.
inline void appendCodeEscape(std::string& to, char32_t code) {
    if (code <= 0xFF) {
        appendEscape(to, 'x', unsigned(code), 2);
    } else if (code <= 0xFFFF) {
        appendEscape(to, 'u', unsigned(code), 4);
    } else {
        const char32_t beyond = code - 0x10000;
        appendEscape(to, 'u', unsigned(0xD800 + (beyond >> 10)), 4);
        appendEscape(to, 'u', unsigned(0xDC00 + (beyond & 0x3FF)), 4);
    }
}
} // namespace utf8

// The UTF-8 text as it is shown; a byte that is no part of a character is shown as \xHH too,
// never passed on as it came.
inline std::string visible(std::string_view text, Keep keep = Keep::Printable) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded character = utf8::decodeAt(text, at);
        if (character.length == 0) {
            utf8::appendEscape(result, 'x', static_cast<unsigned char>(text[at]), 2);
            ++at;
            continue;
        }
        if (utf8::showsAsItself(character.code, keep))
            result.append(text.substr(at, character.length));
        else if (character.code == U'\\')
            result += "\\\\";
        else
            utf8::appendCodeEscape(result, character.code);
        at += character.length;
    }
    return result;
}
} // namespace VisibleText

} // namespace quellmoor::platform
