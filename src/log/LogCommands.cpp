#include "LogCommands.h"

#include "LogTexts.h"

#include "base/QtTextBridge.h"

#include <QFileInfo>

namespace quellmoor::log {

LogCommands::LogCommands(SyncLog& log, ui::CheckMark& mnuLog, ui::MessageBox& messageBox,
                         platform::TextEditorLauncher& editor)
    : log_(log), mnuLog_(mnuLog), messageBox_(messageBox), editor_(editor) {}

void LogCommands::mnuLog_Click() {
    // The mark decides, not LogEnabled: the mark is what the user saw when clicking.
    if (mnuLog_.isChecked()) {
        log_.LogEnabled = false;
        mnuLog_.setChecked(false);
    } else {
        log_.LogEnabled = true;
        mnuLog_.setChecked(true);
    }
}

void LogCommands::mnuOpenLog_Click() {
    // isFile() follows a symbolic link and is false for a folder, an empty path and a path
    // that cannot be reached; permissions play no part.
    if (!QFileInfo(log_.LogPath).isFile()) {
        messageBox_.show(base::toUtf8(LogCommandTexts::NoLogFile),
                         base::toUtf8(LogCommandTexts::ErrorTitle), ui::MessageBox::Icon::Critical);
        return;
    }
    RunShellExecute(log_.LogPath);
}

void LogCommands::RunShellExecute(const QString& path) {
    // Without this the user would click Open Log and see nothing happen, with no clue why.
    if (const platform::MaybeError failure = editor_.openInTextEditor(base::toUtf8(path)))
        reportError(LogCommandTexts::EditorNotStarted + base::fromUtf8(*failure));
}

void LogCommands::reportError(const QString& text) {
    messageBox_.show(base::toUtf8(text), base::toUtf8(LogCommandTexts::ErrorTitle),
                     ui::MessageBox::Icon::Critical);
}

} // namespace quellmoor::log
