#pragma once

#include <QLatin1StringView>

// The fixed texts the Linux services give back as reasons.
namespace PlatformTexts {
inline constexpr QLatin1StringView NoRemoteHost{"No remote host is set for the connection."};
inline constexpr QLatin1StringView InvalidClockValue{"The time to set the clock to is not valid."};
} // namespace PlatformTexts
