#include "LogCommands.h"

#include <QFileInfo>

LogCommands::LogCommands(SyncLog& log, CheckMark& mnuLog, MessageBox& messageBox,
                         TextEditorLauncher& editor)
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
        messageBox_.show(LogCommandTexts::NoLogFile, LogCommandTexts::ErrorTitle,
                         MessageBox::Icon::Critical);
        return;
    }
    RunShellExecute(LogCommandTexts::OpenVerb, LogCommandTexts::TextEditorFile, log_.LogPath,
                    std::nullopt, ShowNormal);
}

void LogCommands::RunShellExecute(const QString& sTopic, const QString& sFile,
                                  const QString& sParams,
                                  [[maybe_unused]] const std::optional<QString>& sDirectory,
                                  [[maybe_unused]] int nShowCmd) {
    // Verbs and file names are matched the way the shell matches them: ignoring case.
    const bool opensTextEditor =
        sTopic.compare(LogCommandTexts::OpenVerb, Qt::CaseInsensitive) == 0 &&
        sFile.compare(LogCommandTexts::TextEditorFile, Qt::CaseInsensitive) == 0;
    if (!opensTextEditor) {
        reportError(QString(LogCommandTexts::NoShellAction).arg(sTopic, sFile));
        return;
    }
    // Without this the user would click Open Log and see nothing happen, with no clue why.
    if (const MaybeError failure = editor_.openInTextEditor(sParams))
        reportError(LogCommandTexts::EditorNotStarted + *failure);
}

void LogCommands::reportError(const QString& text) {
    messageBox_.show(text, LogCommandTexts::ErrorTitle, MessageBox::Icon::Critical);
}
