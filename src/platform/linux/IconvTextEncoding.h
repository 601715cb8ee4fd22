#pragma once

#include "platform/TextEncoding.h"

namespace quellmoor::platform {

// The character sets of the C library's iconv(3).
class IconvTextEncoding : public TextEncoding {
public:
    std::string encode(std::string_view utf8, const std::string& characterSet) const override;
};

} // namespace quellmoor::platform
