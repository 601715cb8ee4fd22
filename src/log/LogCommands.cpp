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
        reportError(std::string(LogCommandTexts::NoLogFile));
        return;
    }
    RunShellExecute(base::toUtf8(log_.LogPath));
}

void LogCommands::RunShellExecute(const std::string& path) {
    // Without this the user would click Open Log and see nothing happen, with no clue why.
    if (const platform::MaybeError failure = editor_.openInTextEditor(path))
        reportError(std::string(LogCommandTexts::EditorNotStarted) + *failure);
}

void LogCommands::reportError(const std::string& text) {
    messageBox_.show(text, std::string(LogCommandTexts::ErrorTitle),
                     ui::MessageBox::Icon::Critical);
}

} // namespace quellmoor::log
