#pragma once

#include "platform/ClockSetter.h"
#include "platform/linux/ClockSeededRandom.h"
#include "platform/linux/GlibcLocale.h"
#include "platform/linux/IconvTextEncoding.h"
#include "platform/linux/PosixLogFileSystem.h"
#include "platform/linux/ProcessUserFolders.h"
#include "platform/linux/QtEventLoop.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/SystemTimeZone.h"
#include "platform/linux/TcpConnection.h"

#include <memory>

namespace quellmoor::app {

// The real services of this machine, built once for the run.
struct PlatformServices {
    explicit PlatformServices(bool dryRun);

    // For now the command line, like the window, waits on Qt's event loop.
    platform::QtEventLoop loop;
    platform::TcpConnection connection;
    platform::SystemClock clock;
    std::unique_ptr<platform::SingleShotTimer> deadlineTimer;
    platform::ClockSeededRandom random;
    platform::SystemTimeZone timeZone;
    platform::GlibcLocale locale;
    platform::PosixLogFileSystem logFiles;
    platform::IconvTextEncoding textEncoding;
    platform::ProcessUserFolders userFolders;
    // A dry run gets the setter that sets nothing.
    std::unique_ptr<platform::ClockSetter> clockSetter;
    // Why the clock part could not be loaded; clockSetter then refuses every setting.
    QString clockSetterProblem;
};

} // namespace quellmoor::app
