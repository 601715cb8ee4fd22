#pragma once

#include "log/SyncLog.h"
#include "platform/MessageBox.h"
#include "platform/TextEditorLauncher.h"
#include "view/CheckMark.h"

#include <QLatin1StringView>
#include <QString>
#include <optional>

// Every text the log commands show or hand on.
namespace LogCommandTexts {
inline constexpr QLatin1StringView NoLogFile{"This file does not exist"};
inline constexpr QLatin1StringView ErrorTitle{"Error"};
inline constexpr QLatin1StringView OpenVerb{"Open"};
inline constexpr QLatin1StringView TextEditorFile{"notepad.exe"};
inline constexpr QLatin1StringView EditorNotStarted{"No text editor could be started: "};
inline constexpr QLatin1StringView NoShellAction{"This system cannot \"%1\" \"%2\""};
} // namespace LogCommandTexts

// Tools > Logging and File > Open Log: switching the sync log on and off, and showing it.
class LogCommands {
public:
    // The show command for a normal, activated window.
    static constexpr int ShowNormal = 1;

    LogCommands(SyncLog& log, CheckMark& mnuLog, MessageBox& messageBox,
                TextEditorLauncher& editor);

    void mnuLog_Click();
    void mnuOpenLog_Click();

    // Hands a verb and a file to the desktop. The one pair this system knows is "Open" of the
    // text editor, which starts the desktop's own plain-text editor on sParams. The window's
    // placement is the desktop's to choose, and the editor works in the program's own folder.
    void RunShellExecute(const QString& sTopic, const QString& sFile, const QString& sParams,
                         const std::optional<QString>& sDirectory, int nShowCmd);

private:
    void reportError(const QString& text);

    SyncLog& log_;
    CheckMark& mnuLog_;
    MessageBox& messageBox_;
    TextEditorLauncher& editor_;
};
