#include "AppTexts.h"
#include "ClockPart.h"
#include "PrivateModule.h"
#include "platform/VisibleText.h"

#include <QString>

#include <dlfcn.h>

namespace quellmoor::app {

namespace {
// Stands in for the module when it cannot be loaded: every setting is refused with the
// loader's reason, so the user hears of it where a refusal is told.
class MissingClockSetter : public platform::ClockSetter {
public:
    explicit MissingClockSetter(const QString& why) : why_(why) {}
    platform::ClockSetResult setUtc(const QDateTime&) override {
        return platform::ClockSetResult::refused(ModuleTexts::ClockPartMissing.arg(why_));
    }

private:
    QString why_;
};
} // namespace

// Loaded as the run starts, not at the first setting, so that the loading never stands
// between the reading of the server's time and the setting of the clock. The module stays
// loaded until the process ends: the setter's code lives in it.
std::unique_ptr<platform::ClockSetter> makeSystemClockSetter(const platform::Clock& clock) {
    void* part = dlopen(privateModulePath(ClockPart::FileName).constData(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        part ? reinterpret_cast<ClockPart::Entry>(dlsym(part, ClockPart::EntryName)) : nullptr;
    if (!entry)
        return std::make_unique<MissingClockSetter>(
            platform::VisibleText::visible(QString::fromLocal8Bit(dlerror())));
    return std::unique_ptr<platform::ClockSetter>(entry(&clock));
}

} // namespace quellmoor::app
