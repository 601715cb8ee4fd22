#pragma once

#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/linux/EventLoop.h"

#include <memory>
#include <string>

// The clock module's one entry, defined in the module and looked up by the program: the
// setter that really sets the clock (timedated over D-Bus, else clock_settime), answering
// from the program's event loop. It is a module of its own so that a dry run never loads the
// D-Bus library.
extern "C" __attribute__((visibility("default"))) quellmoor::platform::ClockSetter*
quellmoor_make_clock_setter(const quellmoor::platform::Clock* clock,
                            quellmoor::platform::EventLoop* loop);

namespace quellmoor::app {

namespace ClockPart {
inline constexpr char FileName[] = "libquellmoor-clock.so";
inline constexpr char EntryName[] = "quellmoor_make_clock_setter";
using Entry = decltype(&quellmoor_make_clock_setter);
} // namespace ClockPart

// The module's setter, or, when the module cannot be loaded, one that refuses every setting
// and the reason it gives (ModuleTexts::ClockPartMissing).
struct SystemClockSetter {
    std::unique_ptr<platform::ClockSetter> setter;
    std::string problem; // empty when the module was loaded
};
SystemClockSetter makeSystemClockSetter(const platform::Clock& clock, platform::EventLoop& loop);

} // namespace quellmoor::app
