#pragma once

#include <QLatin1StringView>

namespace quellmoor::platform {

// The fixed texts the system's services give back as reasons.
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
// A setter that cannot switch automatic time off says so.
inline constexpr QLatin1StringView NoAutomaticTimeHere{
    "Automatic time cannot be switched off here"};
// A shared module whose file ends before what its headers place in it; %1 is its path, %2 the
// bytes its headers need, %3 its size.
inline constexpr QLatin1StringView FileCutShort{"%1 is cut short: %2 bytes are needed, the file "
                                                "has %3"};
inline constexpr QLatin1StringView NotARegularFile{"%1 is not a regular file"};
} // namespace PlatformTexts

// Why no text editor could be started, in words for the user.
namespace EditorTexts {
inline constexpr QLatin1StringView NoFile{"no file was named"};
inline constexpr QLatin1StringView NoHandler{"no application is set to open plain text files"};
inline constexpr QLatin1StringView NoKnownEditor{"none of %1 was found on PATH"};
inline constexpr QLatin1StringView NeedsTerminal{"%1 needs a terminal"};
inline constexpr QLatin1StringView NotStarted{"%1 could not be started: %2"};
inline constexpr QLatin1StringView Separator{"; "};
} // namespace EditorTexts

} // namespace quellmoor::platform
