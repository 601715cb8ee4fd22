#include "AppTexts.h"
#include "ClockPart.h"
#include "PrivateModule.h"

#include "base/Placeholders.h"

#include <string>
#include <type_traits>

namespace quellmoor::app {

namespace {
// The refusal's reason in the type the setter's result holds, whether that is the UTF-8 text
// itself or, for as long as it is, Qt's.
template <typename Reason> Reason reasonFrom(const std::string& utf8) {
    if constexpr (std::is_constructible_v<Reason, const std::string&>)
        return Reason(utf8);
    else
        return Reason::fromStdString(utf8);
}

// Stands in for the module when it cannot be loaded: every setting is refused with the
// loader's reason, so the user hears of it where a refusal is told.
class MissingClockSetter : public platform::ClockSetter {
public:
    explicit MissingClockSetter(std::string problem) : problem_(std::move(problem)) {}
    platform::ClockSetResult setUtc(base::UtcTime) override {
        return platform::ClockSetResult::refused(
            reasonFrom<decltype(platform::ClockSetResult::reason)>(problem_));
    }

private:
    std::string problem_;
};
} // namespace

// Loaded as the run starts, not at the first setting, so that the loading never stands
// between the reading of the server's time and the setting of the clock.
SystemClockSetter makeSystemClockSetter(const platform::Clock& clock) {
    const ModuleEntry entry = privateModuleEntry(ClockPart::FileName, ClockPart::EntryName);
    if (!entry.function) {
        std::string problem = base::fillPlaceholders(ModuleTexts::ClockPartMissing, entry.error);
        return {std::make_unique<MissingClockSetter>(problem), problem};
    }
    const auto make = reinterpret_cast<ClockPart::Entry>(entry.function);
    return {std::unique_ptr<platform::ClockSetter>(make(&clock)), {}};
}

} // namespace quellmoor::app
