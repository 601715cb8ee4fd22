#pragma once

#include "platform/HostNames.h"

namespace quellmoor::platform {

// International host names through libidn2, processed as UTS #46 without the transitional
// mappings (ß stays ß), the way a name is written in a URL today. A name libidn2 refuses has no
// ASCII form.
class Idn2HostNames : public HostNames {
public:
    std::optional<std::string> toAscii(std::string_view name) const override;
};

} // namespace quellmoor::platform
