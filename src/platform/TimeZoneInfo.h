#pragma once

#include <QString>

namespace quellmoor::platform {

class TimeZoneInfo {
public:
    virtual ~TimeZoneInfo() = default;
    // The system zone's standard-time name as the system record holds it (it may carry a NUL
    // and whatever follows); empty when the query fails.
    virtual QString standardNameRecord() const = 0;
};

} // namespace quellmoor::platform
