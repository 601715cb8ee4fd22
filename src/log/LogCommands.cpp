#include "LogCommands.h"

#include "LogTexts.h"

#include <filesystem>
#include <system_error>

namespace quellmoor::log {

namespace {
// Follows a symbolic link, and is false for a folder, an empty path and a path that cannot
// be reached; permissions play no part.
bool isFile(const std::string& utf8Path) {
    std::error_code unreachable;
    const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
    return !utf8Path.empty() && std::filesystem::is_regular_file(path, unreachable);
}
} // namespace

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
    if (!isFile(log_.LogPath)) {
        reportError(std::string(LogCommandTexts::NoLogFile));
        return;
    }
    RunShellExecute(log_.LogPath);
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
