#pragma once

#include <QLatin1StringView>

// The fixed texts the Linux services give back as reasons.
namespace PlatformTexts {
inline constexpr QLatin1StringView NoRemoteHost{"No remote host is set for the connection."};
inline constexpr QLatin1StringView InvalidClockValue{"The time to set the clock to is not valid."};
// %1 is the number of seconds waited.
inline constexpr QLatin1StringView LogLockHeld{
    "another program has kept the file locked for more than %1 seconds"};
} // namespace PlatformTexts
