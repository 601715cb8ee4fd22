#pragma once

#include <optional>
#include <string>

namespace quellmoor::platform {

// A platform call either succeeds or says why it did not, in words a person can read (UTF-8).
using MaybeError = std::optional<std::string>;

} // namespace quellmoor::platform
