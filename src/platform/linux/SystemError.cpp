#include "SystemError.h"

#include "platform/VisibleTextUtf8.h"

#include <cstring>

namespace quellmoor::platform {

namespace {
constexpr std::string_view ReplacementCharacter{"\xEF\xBF\xBD"};
} // namespace

// strerror answers in the locale's character set; the words are always valid UTF-8.
std::string systemError(int error) {
    return utf8OrReplaced(std::strerror(error));
}

std::string utf8OrReplaced(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const VisibleText::utf8::Decoded character = VisibleText::utf8::decodeAt(text, at);
        if (character.length == 0) {
            utf8 += ReplacementCharacter;
            ++at;
            continue;
        }
        utf8 += text.substr(at, character.length);
        at += character.length;
    }
    return utf8;
}

} // namespace quellmoor::platform
