#pragma once

#include <QLatin1StringView>

// The fixed texts the Linux services give back as reasons.
namespace PlatformTexts {
inline constexpr QLatin1StringView NoRemoteHost{"No remote host is set for the connection."};
inline constexpr QLatin1StringView HostNameWithNul{"The host name holds a NUL character."};
inline constexpr QLatin1StringView NoAddress{"The host name has no address."};
inline constexpr QLatin1StringView InvalidClockValue{"The time to set the clock to is not valid."};
// The instance lock's folder in the temporary folder is a link, another user's, or open to
// others.
inline constexpr QLatin1StringView NotAPrivateFolder{"not a folder of this user's alone"};
// %1 is the number of seconds waited.
inline constexpr QLatin1StringView LogLockHeld{
    "another program has kept the file locked for more than %1 seconds"};
} // namespace PlatformTexts
