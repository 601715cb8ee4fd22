#include "AppTexts.h"
#include "ClockPart.h"
#include "PrivateModule.h"

#include "base/Placeholders.h"

#include <string>

namespace quellmoor::app {

namespace {
// Stands in for the module when it cannot be loaded: every setting is refused with the
// loader's reason, so the user hears of it where a refusal is told.
class MissingClockSetter : public platform::ClockSetter {
public:
    explicit MissingClockSetter(std::string problem) : problem_(std::move(problem)) {}
    platform::ClockSetResult setUtc(base::UtcTime) override {
        return platform::ClockSetResult::refused(problem_);
    }

private:
    std::string problem_;
};
} // namespace

// Loaded as the run starts, not at the first setting, so that the loading never stands
// between the reading of the server's time and the setting of the clock.
SystemClockSetter makeSystemClockSetter(const platform::Clock& clock, platform::EventLoop& loop) {
    const ModuleEntry entry = privateModuleEntry(ClockPart::FileName, ClockPart::EntryName);
    if (!entry.function) {
        std::string problem = base::fillPlaceholders(ModuleTexts::ClockPartMissing, entry.error);
        return {std::make_unique<MissingClockSetter>(problem), problem};
    }
    const auto make = reinterpret_cast<ClockPart::Entry>(entry.function);
    return {std::unique_ptr<platform::ClockSetter>(make(&clock, &loop)), {}};
}

} // namespace quellmoor::app
