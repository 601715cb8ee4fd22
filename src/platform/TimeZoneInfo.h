#pragma once

#include <string>

namespace quellmoor::platform {

class TimeZoneInfo {
public:
    virtual ~TimeZoneInfo() = default;
    // The system zone's standard-time name, in UTF-8, as the system record holds it (it may carry a
    // NUL and whatever follows); empty when the query fails.
    virtual std::string standardNameRecord() const = 0;
};

} // namespace quellmoor::platform
