#pragma once

#include "platform/ClockSetter.h"
#include "platform/linux/ClockSeededRandom.h"
#include "platform/linux/EventLoop.h"
#include "platform/linux/GlibcLocale.h"
#include "platform/linux/IconvTextEncoding.h"
#include "platform/linux/PosixLogFileSystem.h"
#include "platform/linux/ProcessUserFolders.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TcpConnection.h"

#include <memory>
#include <string>

namespace quellmoor::app {

// The real services of this machine, built once for the run. The system's time zone is the
// window's own (MainWindowApp): the command line's sync names no zone.
struct PlatformServices {
    // The loop is the program's own: the command line's, or Qt's under the window.
    PlatformServices(platform::EventLoop& loop, bool dryRun);

    platform::EventLoop& loop;
    platform::TcpConnection connection;
    platform::SystemClock clock;
    std::unique_ptr<platform::SingleShotTimer> deadlineTimer;
    platform::ClockSeededRandom random;
    platform::GlibcLocale locale;
    platform::PosixLogFileSystem logFiles;
    platform::IconvTextEncoding textEncoding;
    platform::ProcessUserFolders userFolders;
    // A dry run gets the setter that sets nothing.
    std::unique_ptr<platform::ClockSetter> clockSetter;
    // Why the clock part could not be loaded; clockSetter then refuses every setting.
    std::string clockSetterProblem;
};

} // namespace quellmoor::app
