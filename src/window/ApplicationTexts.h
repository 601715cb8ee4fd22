#pragma once

#include <QLatin1StringView>

namespace ApplicationTexts {
// The application's title: the caption of every message box that brings none of its own.
inline constexpr QLatin1StringView Title{"Quellmoor"};
inline constexpr QLatin1StringView ExecutableName{"quellmoor"};
} // namespace ApplicationTexts
