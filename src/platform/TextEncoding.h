#pragma once

#include <string>
#include <string_view>

namespace quellmoor::platform {

// Text in one of the system's 8-bit character sets, as a file meant for the user's own tools
// (the log) is written in the user's locale.
class TextEncoding {
public:
    virtual ~TextEncoding() = default;

    // The UTF-8 text in the named character set (e.g. "ISO-8859-1"), each character the set
    // cannot hold as '?'. A set the system does not know gives plain ASCII, which every such
    // set holds.
    virtual std::string encode(std::string_view utf8, const std::string& characterSet) const = 0;
};

} // namespace quellmoor::platform
