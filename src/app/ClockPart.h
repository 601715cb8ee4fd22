#pragma once

#include "platform/Clock.h"
#include "platform/ClockSetter.h"

#include <memory>

namespace quellmoor::app {

// The setter that really sets the clock (timedated over D-Bus, else clock_settime) is a
// private module, so that a dry run never loads Qt D-Bus and the libraries below it.
namespace ClockPart {
inline constexpr char FileName[] = "libquellmoor-clock.so";
inline constexpr char EntryName[] = "quellmoor_make_clock_setter";
using Entry = platform::ClockSetter* (*)(const platform::Clock* clock);
} // namespace ClockPart

// The module's setter, or one that refuses every setting when the module cannot be loaded.
std::unique_ptr<platform::ClockSetter> makeSystemClockSetter(const platform::Clock& clock);

} // namespace quellmoor::app
