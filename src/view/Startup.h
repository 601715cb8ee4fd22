#pragma once

#include "ui/CheckMark.h"
#include "ui/DisplayFields.h"

#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/LocaleInfo.h"
#include "ui/MessageBox.h"

#include <functional>
#include <string>

namespace quellmoor::sync {
class ClockSync;
}
namespace quellmoor::log {
class SyncLog;
}

namespace quellmoor::view {

struct StartupServices {
    const platform::LocaleInfo& locale;
    const platform::Clock& clock;
    platform::InstanceLock& instanceLock;
    ui::MessageBox& messageBox;
    ui::DisplayFields& display;
    ui::CheckMark& logCheckMark;
    log::SyncLog& log;
    sync::ClockSync& sync;
    std::function<void(const std::string&)> setCaption;
    std::function<std::string()> appFolder;
};

// The main window's start-up, its running clock, and the state both of them set.
class Startup {
public:
    enum class Result { ShowWindow, EndProgram };

    explicit Startup(const StartupServices& services);

    // Everything the window needs before it is first shown, in its fixed order. An error
    // stops the steps after it, is shown, and the window is shown all the same.
    Result Form_Load();
    void tmrTime_Timer();

    // The decimal separator of the caption, "v3.7" or "v3,7".
    std::string CaptionSeparator;

private:
    StartupServices s_;
};

} // namespace quellmoor::view
