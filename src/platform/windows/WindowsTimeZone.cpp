/*
 * Fetches the system zone's standard-time name as UTF-8.
 */
#include "WindowsTimeZone.h"

#include "WideText.h"

#include <windows.h>

#include <iterator>

namespace quellmoor::platform::windows {

std::string WindowsTimeZone::standardNameRecord() const {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    // The explicit length keeps the NULs; a bare pointer would stop at the first.
    return utf8FromWide(std::wstring_view(zone.StandardName, std::size(zone.StandardName)));
}

} // namespace quellmoor::platform::windows
