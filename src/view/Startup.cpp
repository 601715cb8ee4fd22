#include "Startup.h"
#include "ViewTexts.h"

#include "base/Translate.h"
#include "log/SyncLog.h"
#include "sync/ClockSync.h"
#include "sync/SyncTexts.h"

namespace quellmoor::view {

using Field = ui::DisplayFields::Field;

namespace {
// The monetary separator, or where the locale has none (the C locales) the numeric one, or
// where even that is missing the point: the caption is empty between "v3" and "7" only when
// the locale cannot be asked at all.
std::string captionSeparator(const platform::LocaleInfo& locale) {
    const std::optional<platform::LocaleInfo::DecimalSeparators> separators =
        locale.decimalSeparators();
    if (!separators)
        return {};
    if (!separators->monetary.empty())
        return separators->monetary;
    if (!separators->numeric.empty())
        return separators->numeric;
    return std::string(StartupTexts::DefaultSeparator);
}
} // namespace

Startup::Startup(const StartupServices& services) : s_(services) {}

Startup::Result Startup::Form_Load() {
    // Logging is on from the first moment, its mark with it, so that a step failing below
    // cannot leave the window showing logging off while entries are still being attempted.
    s_.log.LogEnabled = true;
    s_.logCheckMark.setChecked(true);

    CaptionSeparator = captionSeparator(s_.locale);
    const std::string caption = std::string(base::tr(StartupTexts::CaptionBeforeSeparator)) +
                                CaptionSeparator +
                                std::string(base::tr(StartupTexts::CaptionAfterSeparator));
    s_.setCaption(caption);

    const platform::InstanceLock::Check instance = s_.instanceLock.acquire();
    if (instance.error) {
        s_.messageBox.show(*instance.error);
        return Result::ShowWindow;
    }
    if (instance.anotherRunning) {
        // The running instance is left as it is: it is neither told nor brought forward.
        s_.messageBox.show(caption + std::string(base::tr(StartupTexts::AlreadyRunning)), {},
                           ui::MessageBox::Icon::None, true);
        return Result::EndProgram;
    }

    s_.display.setText(Field::LastUpdated, std::string(base::tr(sync::SyncTexts::NoLastUpdate)));
    s_.display.setText(Field::Difference, std::string(base::tr(sync::SyncTexts::NoDifference)));
    s_.sync.refreshTimeZoneName();
    tmrTime_Timer();
    s_.log.placeIn(s_.appFolder());
    return Result::ShowWindow;
}

void Startup::tmrTime_Timer() {
    const base::DateTime now = s_.clock.localNow();
    s_.display.setText(Field::Time, s_.locale.longTimeText(now.hour(), now.minute(), now.second()));
}

} // namespace quellmoor::view
