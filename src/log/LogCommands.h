#pragma once

#include "log/SyncLog.h"
#include "platform/TextEditorLauncher.h"
#include "view/CheckMark.h"
#include "view/MessageBox.h"

#include <QLatin1StringView>
#include <QString>

// Tools > Logging and File > Open Log: switching the sync log on and off, and showing it.
class LogCommands {
public:
    LogCommands(SyncLog& log, CheckMark& mnuLog, MessageBox& messageBox,
                TextEditorLauncher& editor);

    void mnuLog_Click();
    void mnuOpenLog_Click();

    // Starts the desktop's own plain-text editor on the file. The window's placement is the
    // desktop's to choose.
    void RunShellExecute(const QString& path);

private:
    void reportError(const QString& text);

    SyncLog& log_;
    CheckMark& mnuLog_;
    MessageBox& messageBox_;
    TextEditorLauncher& editor_;
};
