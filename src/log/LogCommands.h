#pragma once

#include "log/SyncLog.h"
#include "platform/TextEditorLauncher.h"
#include "ui/CheckMark.h"
#include "ui/MessageBox.h"

#include <string>

namespace quellmoor::log {

// Tools > Logging and File > Open Log: switching the sync log on and off, and showing it.
class LogCommands {
public:
    LogCommands(SyncLog& log, ui::CheckMark& mnuLog, ui::MessageBox& messageBox,
                platform::TextEditorLauncher& editor);

    void mnuLog_Click();
    void mnuOpenLog_Click();

    // Starts the desktop's own plain-text editor on the file. The window's placement is the
    // desktop's to choose.
    void RunShellExecute(const std::string& path);

private:
    void reportError(const std::string& text);

    SyncLog& log_;
    ui::CheckMark& mnuLog_;
    ui::MessageBox& messageBox_;
    platform::TextEditorLauncher& editor_;
};

} // namespace quellmoor::log
