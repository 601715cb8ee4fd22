#pragma once

#include <string_view>

namespace quellmoor::platform {

// The fixed texts the system's services give back as reasons, reached through base::tr. The
// placeholders are filled by base::fillPlaceholders.
namespace PlatformTexts {
inline constexpr std::string_view NoRemoteHost{"No remote host is set for the connection."};
inline constexpr std::string_view HostNameWithNul{"The host name holds a NUL character."};
inline constexpr std::string_view NoAddress{"The host name has no address."};
// The instance lock's folder in the temporary folder is a link, another user's, or open to
// others.
inline constexpr std::string_view NotAPrivateFolder{"not a folder of this user's alone"};
// %1 is the number of seconds waited.
inline constexpr std::string_view LogLockHeld{
    "another program has kept the file locked for more than %1 seconds"};
// A setter that cannot switch automatic time off says so.
inline constexpr std::string_view NoAutomaticTimeHere{"Automatic time cannot be switched off here"};
// A shared module whose file ends before what its headers place in it; %1 is its path, %2 the
// bytes its headers need, %3 its size.
inline constexpr std::string_view FileCutShort{"%1 is cut short: %2 bytes are needed, the file "
                                               "has %3"};
inline constexpr std::string_view NotARegularFile{"%1 is not a regular file"};
// A system error code that the system has no words for; %1 is its number.
inline constexpr std::string_view UnknownSystemError{"system error %1"};
// The system's D-Bus, through which the time service is asked, is not there; %1 says why.
inline constexpr std::string_view BusNotReached{"The system bus cannot be reached: %1"};
} // namespace PlatformTexts

// Why no text editor could be started, in words for the user.
namespace EditorTexts {
inline constexpr std::string_view NoFile{"no file was named"};
inline constexpr std::string_view NoHandler{"no application is set to open plain text files"};
inline constexpr std::string_view NoKnownEditor{"none of %1 was found on PATH"};
inline constexpr std::string_view NeedsTerminal{"%1 needs a terminal"};
inline constexpr std::string_view NotStarted{"%1 could not be started: %2"};
inline constexpr std::string_view Separator{"; "};
} // namespace EditorTexts

} // namespace quellmoor::platform
