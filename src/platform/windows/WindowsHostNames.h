#pragma once

#include "platform/HostNames.h"

namespace quellmoor::platform::windows {

// International names in their ASCII form by Windows' own conversion (IdnToAscii).
class WindowsHostNames : public HostNames {
public:
    std::optional<std::string> toAscii(std::string_view name) const override;
};

} // namespace quellmoor::platform::windows
