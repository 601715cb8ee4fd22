#pragma once

#include "platform/TextEncoding.h"

#include <cstdint>
#include <string>

namespace quellmoor::fakes {

// UTF-8 as it is, or ISO-8859-1 with '?' for what that set cannot hold: the two character
// sets the log's tests write in, the same on every system. Any other set is refused as empty.
class Latin1TextEncoding : public platform::TextEncoding {
public:
    std::string encode(std::string_view utf8, const std::string& characterSet) const override {
        if (characterSet == "UTF-8")
            return std::string(utf8);
        if (characterSet != "ISO-8859-1")
            return {};
        std::string latin1;
        for (std::size_t at = 0; at < utf8.size();) {
            const auto lead = static_cast<unsigned char>(utf8[at]);
            const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
            if (lead < 0x80)
                latin1 += char(lead);
            else if (length == 2 && lead <= 0xc3 && at + 1 < utf8.size())
                latin1 +=
                    char(((lead & 0x1f) << 6) | (static_cast<unsigned char>(utf8[at + 1]) & 0x3f));
            else
                latin1 += '?';
            at += length;
        }
        return latin1;
    }
};

} // namespace quellmoor::fakes
