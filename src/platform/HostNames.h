#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellmoor::platform {

// International host names in the ASCII form that the resolver takes and that the limits on a
// name's length are counted in: each label beyond ASCII as its "xn--" form.
class HostNames {
public:
    virtual ~HostNames() = default;
    // The name (UTF-8) in ASCII, or nothing when it has no such form.
    virtual std::optional<std::string> toAscii(std::string_view name) const = 0;
};

} // namespace quellmoor::platform
