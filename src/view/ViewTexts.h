#pragma once

#include <string_view>

namespace quellmoor::view {

// Every text the window's own logic writes, reached through base::tr.

// The caption is made from the project's version: "Quellmoor v3.7".
namespace StartupTexts {
inline constexpr std::string_view CaptionBeforeSeparator{"Quellmoor v" QUELLMOOR_VERSION_MAJOR};
inline constexpr std::string_view CaptionAfterSeparator{QUELLMOOR_VERSION_MINOR};
// Between the two when the locale names no decimal separator at all.
inline constexpr std::string_view DefaultSeparator{"."};
inline constexpr std::string_view AlreadyRunning{" is already running."};
} // namespace StartupTexts

} // namespace quellmoor::view
