#pragma once

#include <QLatin1StringView>

namespace quellmoor::view {

// Every text the window's own logic writes.

// The caption is made from the project's version: "Quellmoor v3.7".
namespace StartupTexts {
inline constexpr QLatin1StringView CaptionBeforeSeparator{"Quellmoor v" QUELLMOOR_VERSION_MAJOR};
inline constexpr QLatin1StringView CaptionAfterSeparator{QUELLMOOR_VERSION_MINOR};
// Between the two when the locale names no decimal separator at all.
inline constexpr QLatin1StringView DefaultSeparator{"."};
inline constexpr QLatin1StringView AlreadyRunning{" is already running."};
} // namespace StartupTexts

} // namespace quellmoor::view
