#pragma once

#include "platform/TimeZoneInfo.h"

namespace quellmoor::platform::windows {

// The system zone's StandardName from GetTimeZoneInformation, all 32 of its UTF-16 units as
// the record holds them: the record is filled with zeros first and the call's answer is not
// looked at, so a failed call gives a record of NULs, which reads as no name. The name is
// cut at its NUL by whoever reads it, and so it stays as it came here.
class WindowsTimeZone : public TimeZoneInfo {
public:
    std::string standardNameRecord() const override;
};

} // namespace quellmoor::platform::windows
