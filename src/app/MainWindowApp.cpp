#include "MainWindowApp.h"
#include "AppTexts.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "log/AppFolder.h"
#include "sync/BuildDate.h"
#include "window/FrmAbout.h"
#include "window/MainWindowLayout.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace quellmoor::app {

namespace MenuNames = window::MainWindowLayout::MenuNames;

MainWindowApp::MainWindowApp(const CommandLine& options)
    : services_(loop_, options.dryRun),
      log_(services_.clock, services_.locale, services_.logFiles, services_.textEncoding),
      history_(log_, services_.logFiles),
      messages_(base::fromUtf8(ApplicationTexts::Title), &frmMain_),
      startupMessages_(base::fromUtf8(ApplicationTexts::Title)),
      sync_({services_.connection, services_.clock, *services_.clockSetter,
             *services_.deadlineTimer, services_.random, timeZone_, services_.locale, messages_,
             frmMain_, log_}),
      precise_({services_.connection, services_.clock, *services_.clockSetter, *preciseTimer_,
                services_.random, timeZone_, services_.locale, messages_, frmMain_, log_},
               options.servers, sync::BuildInfo::buildDate()),
      logMark_(frmMain_.action(MenuNames::mnuLog)),
      logCommands_(log_, logMark_, messages_, editor_),
      startup_(
          {services_.locale, services_.clock, instanceLock_, startupMessages_, frmMain_, logMark_,
           log_, sync_,
           [this](const std::string& caption) { frmMain_.setWindowTitle(base::fromUtf8(caption)); },
           [this] { return log::AppFolder(services_.logFiles, services_.userFolders); }}),
      mnu1HourMark_(frmMain_.action(MenuNames::mnu1Hour)),
      mnu2HourMark_(frmMain_.action(MenuNames::mnu2Hour)),
      mnuHourMark_(frmMain_.action(MenuNames::mnuHour)),
      mnuHour2Mark_(frmMain_.action(MenuNames::mnuHour2)), updateTimer_(*frmMain_.tmrUpdate()),
      updateTicks_(updateTimer_, std::chrono::milliseconds(frmMain_.tmrUpdate()->interval()),
                   services_.clock),
      schedule_({mnu1HourMark_, mnu2HourMark_, mnuHourMark_, mnuHour2Mark_}, updateTicks_,
                [this] {
                    // The schedule's sync waits for the next interval while a precise one runs.
                    if (precise_.state() == sync::PreciseSync::State::Idle)
                        sync_.automaticSync();
                }),
      trayIcon_(frmMain_.mnuPopup()), trayWindow_(frmMain_),
      tray_({trayIcon_, trayWindow_, [this] { syncCommand(); }, *trayIconCheck_}) {
    sync_.setServers(options.servers);
    // The program ends through the window's one close only: a message box or dialog closing
    // while the window sits hidden in the tray must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

bool MainWindowApp::start() {
    if (startup_.Form_Load() == view::Startup::Result::EndProgram)
        return false;
    connectSignals();
    frmMain_.show();
    return true;
}

int MainWindowApp::run() {
    if (!start())
        return 0;
    return QApplication::exec();
}

void MainWindowApp::connectSignals() {
    QObject::connect(frmMain_.cmdSync(), &QPushButton::clicked, &frmMain_,
                     [this] { syncCommand(); });
    onTriggered(MenuNames::mnuPreciseSync, [this] { preciseSyncCommand(); });
    QObject::connect(frmMain_.tmrTime(), &QTimer::timeout, &frmMain_,
                     [this] { startup_.tmrTime_Timer(); });
    onTriggered(MenuNames::mnuLog, [this] { logCommands_.mnuLog_Click(); });
    onTriggeredLater(MenuNames::mnuOpenLog, [this] { logCommands_.mnuOpenLog_Click(); });
    onTriggeredLater(MenuNames::mnuAbout, [this] { window::mnuAbout_Click(&frmMain_); });
    onTriggered(MenuNames::mnuHistory, [this] { mnuHistory_Click(); });
    subscriptions_ +=
        sync_.recorded.connect([this](const log::SyncRecord& record) { recordHistory(record); });
    subscriptions_ +=
        precise_.recorded.connect([this](const log::SyncRecord& record) { recordHistory(record); });
    onTriggered(MenuNames::mnu1Hour, [this] { schedule_.mnu1Hour_Click(); });
    onTriggered(MenuNames::mnu2Hour, [this] { schedule_.mnu2Hour_Click(); });
    // The tray menu's pair opens no box, so it runs at once, under the tray's guard all the same.
    onTriggered(MenuNames::mnuHour,
                [this] { tray_.runTrayMenuItem([this] { schedule_.mnuHour_Click(); }); });
    onTriggered(MenuNames::mnuHour2,
                [this] { tray_.runTrayMenuItem([this] { schedule_.mnuHour2_Click(); }); });
    // tmrUpdate's ticks, as the source that keeps them on the minute delivers them.
    subscriptions_ += updateTicks_.ticked.connect([this] { schedule_.tmrUpdate_Timer(); });
    subscriptions_ +=
        updateTicks_.missed.connect([this](int ticks) { schedule_.ticksMissed(ticks); });
    subscriptions_ += sync_.finished.connect([this](log::SyncOutcome outcome, const std::string&) {
        schedule_.automaticSyncEnded(outcome == log::SyncOutcome::ConnectionFailed);
    });
    // The fields change without a word to a screen reader; the outcome is told once they hold it,
    // whichever sync wrote it.
    subscriptions_ += sync_.finished.connect(
        [this](log::SyncOutcome, const std::string&) { frmMain_.tellSyncOutcome(); });
    subscriptions_ += precise_.finished.connect(
        [this](log::SyncOutcome, const std::string&) { frmMain_.tellSyncOutcome(); });

    // Quit, File > Exit and the tray menu's Close all end the program as the close box does:
    // through the window's one close.
    QObject::connect(frmMain_.cmdQuit(), &QPushButton::clicked, &frmMain_, &window::FrmMain::close);
    onTriggered(MenuNames::mnuExit, [this] { frmMain_.close(); });
    onTrayMenuItem(MenuNames::mnuClose, [this] { frmMain_.close(); });
    QObject::connect(&frmMain_, &window::FrmMain::closeRequested, &frmMain_, [this] {
        closing_ = true;
        if (historyWindow_)
            historyWindow_->close();
        tray_.Form_QueryUnload();
        // A sync waiting for its connection ends without a word. One whose clock the system
        // is being asked to set is answered for: the window goes, and the program ends once
        // the answer is in the log.
        sync_.abandon();
        precise_.abandon();
        if (sync_.state() != sync::ClockSync::State::SettingClock &&
            precise_.state() != sync::PreciseSync::State::SettingClock) {
            QCoreApplication::quit();
            return;
        }
        frmMain_.hide();
        // From the event loop, once the sync that answered has returned.
        const auto quitLater = [this](log::SyncOutcome, const std::string&) {
            QMetaObject::invokeMethod(
                &frmMain_, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        };
        subscriptions_ += sync_.finished.connect(quitLater);
        subscriptions_ += precise_.finished.connect(quitLater);
    });

    QObject::connect(&frmMain_, &window::FrmMain::windowMinimised, &frmMain_,
                     [this] { tray_.Form_Resize(); });
    subscriptions_ += trayIcon_.activated.connect(
        [this](ui::TrayIcon::Activation activation) { tray_.TrayIcon_MouseMessage(activation); });
    subscriptions_ += trayIcon_.availabilityChanged.connect(
        [this](bool available) { tray_.trayAvailabilityChanged(available); });
    onTrayMenuItem(MenuNames::mnuOpen, [this] { tray_.mnuOpen_Click(); });
    onTrayMenuItem(MenuNames::mnuSync, [this] { tray_.mnuSync_Click(); });
}

void MainWindowApp::syncCommand() {
    if (precise_.state() != sync::PreciseSync::State::Idle)
        precise_.cancel();
    else
        sync_.cmdSync_Click();
}

// Starts a precise sync, or cancels the one under way; waits for a one-query sync to end.
void MainWindowApp::preciseSyncCommand() {
    const bool oneQuerySyncRuns =
        sync_.state() != sync::ClockSync::State::Idle || sync_.pendingConnectWaits() > 0;
    if (precise_.state() == sync::PreciseSync::State::Idle && oneQuerySyncRuns)
        return;
    precise_.start();
}

// One History window at a time: a second click brings the open one forward.
void MainWindowApp::mnuHistory_Click() {
    if (!historyWindow_) {
        historyWindow_ = new window::FrmHistory(base::fromUtf8(history_.path()), &frmMain_);
        historyWindow_->placeNextTo(frmMain_);
        historyWindow_->show();
    }
    historyWindow_->raise();
    historyWindow_->activateWindow();
}

// The line goes in first, so that an open History window reads it. A failure is told after
// the sync has ended (a box runs an event loop of its own), unless the log has told of the
// folder already or the program is ending.
void MainWindowApp::recordHistory(const log::SyncRecord& record) {
    const platform::MaybeError error = history_.append(record);
    if (historyWindow_)
        historyWindow_->reload();
    if (!error || record.logFailed)
        return;
    QTimer::singleShot(0, &frmMain_, [this, text = base::fromUtf8(*error)] {
        if (!closing_)
            messages_.show(base::toUtf8(text));
    });
}

template <typename Handler>
void MainWindowApp::onTriggered(QLatin1StringView name, Handler handler) {
    QObject::connect(frmMain_.action(name), &QAction::triggered, &frmMain_, handler);
}

// For the commands that can open a box or a window: they run once the click has been
// delivered, so that whoever triggered the item (a screen reader over the accessibility bus, a
// panel over D-Bus) gets its answer instead of waiting until the box is closed.
template <typename Handler>
void MainWindowApp::onTriggeredLater(QLatin1StringView name, Handler handler) {
    QObject::connect(frmMain_.action(name), &QAction::triggered, &frmMain_, handler,
                     Qt::QueuedConnection);
}

// The tray menu may be drawn by a panel over D-Bus, and the Sync in it can end in a box: its
// items run later too, under the tray's re-entry guard.
template <typename Handler>
void MainWindowApp::onTrayMenuItem(QLatin1StringView name, Handler handler) {
    onTriggeredLater(name, [this, handler] { tray_.runTrayMenuItem(handler); });
}

} // namespace quellmoor::app
