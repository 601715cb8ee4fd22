#pragma once

#include <QString>
#include <optional>

namespace quellmoor::platform {

// A platform call either succeeds or says why it did not, in words a person can read.
using MaybeError = std::optional<QString>;

} // namespace quellmoor::platform
