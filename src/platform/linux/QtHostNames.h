#pragma once

#include "platform/HostNames.h"

namespace quellmoor::platform {

// The conversion Qt's URL handling makes, so that a name reads as it does wherever Qt meets it.
class QtHostNames : public HostNames {
public:
    std::optional<std::string> toAscii(std::string_view name) const override;
};

} // namespace quellmoor::platform
