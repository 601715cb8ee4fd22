#pragma once

#include "CommandLine.h"
#include "PlatformServices.h"

#include "log/LogCommands.h"
#include "log/SyncHistory.h"
#include "log/SyncLog.h"
#include "platform/linux/DesktopTextEditor.h"
#include "platform/linux/FlockInstanceLock.h"
#include "platform/linux/UnixSocketRunningInstance.h"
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

#include <QPointer>

// The window with everything behind it, built once; every signal is connected here.
// A QApplication must exist first.
class MainWindowApp {
public:
    explicit MainWindowApp(const CommandLine& options);

    // Start-up; false when the program is to end without showing its window.
    bool start();
    // start(), then the event loop until the window is closed.
    int run();

    FrmMain& window() { return frmMain_; }
    SyncLog& log() { return log_; }
    ClockSync& sync() { return sync_; }
    UpdateSchedule& schedule() { return schedule_; }
    MainWindowTray& tray() { return tray_; }
    SyncHistory& history() { return history_; }
    // The History window while it is open.
    FrmHistory* historyWindow() const { return historyWindow_; }
    QtTrayIcon& trayIcon() { return trayIcon_; }

private:
    void connectSignals();
    // The Sync button's and the tray's: cancels a precise sync under way, else the Sync command.
    void syncCommand();
    void preciseSyncCommand();
    void mnuHistory_Click();
    void recordHistory(const SyncRecord& record);
    template <typename Handler> void onTriggered(QLatin1StringView name, Handler handler);
    template <typename Handler> void onTriggeredLater(QLatin1StringView name, Handler handler);
    template <typename Handler> void onTrayMenuItem(QLatin1StringView name, Handler handler);

    PlatformServices services_;
    FrmMain frmMain_;
    SyncLog log_;
    SyncHistory history_;
    QPointer<FrmHistory> historyWindow_;
    bool closing_ = false;
    WidgetMessageBox messages_;
    WidgetMessageBox startupMessages_;
    ClockSync sync_;
    QtSingleShotTimer preciseTimer_;
    PreciseSync precise_;
    ActionCheckMark logMark_;
    DesktopTextEditor editor_;
    LogCommands logCommands_;
    FlockInstanceLock instanceLock_;
    UnixSocketRunningInstance runningInstance_;
    Startup startup_;
    ActionCheckMark mnu1HourMark_, mnu2HourMark_, mnuHourMark_, mnuHour2Mark_;
    TimerTickSource updateTicks_;
    UpdateSchedule schedule_;
    QtTrayIcon trayIcon_;
    WidgetTrayWindow trayWindow_;
    MainWindowTray tray_;
};
