#pragma once

#include "CommandLine.h"
#include "PlatformServices.h"

#include "log/LogCommands.h"
#include "log/SyncHistory.h"
#include "log/SyncLog.h"
#include "platform/linux/DesktopTextEditor.h"
#include "platform/linux/FlockInstanceLock.h"
#include "platform/linux/QtEventLoop.h"
#include "platform/linux/SystemTimeZone.h"
#include "schedule/UpdateSchedule.h"
#include "sync/ClockSync.h"
#include "sync/PreciseSync.h"
#include "view/MainWindowTray.h"
#include "view/Startup.h"
#include "view/TimerTickSource.h"
#include "window/ActionCheckMark.h"
#include "window/FrmHistory.h"
#include "window/FrmMain.h"
#include "window/QtTrayIcon.h"
#include "window/WidgetMessageBox.h"
#include "window/WidgetTrayWindow.h"
#include "window/WindowTimer.h"

#include <QPointer>

namespace quellmoor::app {

// The window with everything behind it, built once; every signal is connected here.
// A QApplication must exist first.
class MainWindowApp {
public:
    explicit MainWindowApp(const CommandLine& options);

    // Start-up; false when the program is to end without showing its window.
    bool start();
    // start(), then the event loop until the window is closed.
    int run();

    window::FrmMain& window() { return frmMain_; }
    log::SyncLog& log() { return log_; }
    sync::ClockSync& sync() { return sync_; }
    schedule::UpdateSchedule& schedule() { return schedule_; }
    view::MainWindowTray& tray() { return tray_; }
    log::SyncHistory& history() { return history_; }
    // The History window while it is open.
    window::FrmHistory* historyWindow() const { return historyWindow_; }
    window::QtTrayIcon& trayIcon() { return trayIcon_; }

private:
    void connectSignals();
    // The Sync button's and the tray's: cancels a precise sync under way, else the Sync command.
    void syncCommand();
    void preciseSyncCommand();
    void mnuHistory_Click();
    void recordHistory(const log::SyncRecord& record);
    template <typename Handler> void onTriggered(QLatin1StringView name, Handler handler);
    template <typename Handler> void onTriggeredLater(QLatin1StringView name, Handler handler);
    template <typename Handler> void onTrayMenuItem(QLatin1StringView name, Handler handler);

    platform::QtEventLoop loop_;
    PlatformServices services_;
    platform::SystemTimeZone timeZone_;
    window::FrmMain frmMain_;
    log::SyncLog log_;
    log::SyncHistory history_;
    QPointer<window::FrmHistory> historyWindow_;
    bool closing_ = false;
    window::WidgetMessageBox messages_;
    window::WidgetMessageBox startupMessages_;
    sync::ClockSync sync_;
    std::unique_ptr<platform::SingleShotTimer> preciseTimer_ = services_.loop.makeTimer();
    sync::PreciseSync precise_;
    window::ActionCheckMark logMark_;
    platform::DesktopTextEditor editor_;
    log::LogCommands logCommands_;
    platform::FlockInstanceLock instanceLock_;
    view::Startup startup_;
    window::ActionCheckMark mnu1HourMark_, mnu2HourMark_, mnuHourMark_, mnuHour2Mark_;
    window::WindowTimer updateTimer_;
    view::TimerTickSource updateTicks_;
    schedule::UpdateSchedule schedule_;
    window::QtTrayIcon trayIcon_;
    window::WidgetTrayWindow trayWindow_;
    std::unique_ptr<platform::SingleShotTimer> trayIconCheck_ = services_.loop.makeTimer();
    view::MainWindowTray tray_;
    // Last, so that no event reaches the members above once they begin to go.
    base::Subscriptions subscriptions_;
};

} // namespace quellmoor::app
