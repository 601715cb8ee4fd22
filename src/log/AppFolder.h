#pragma once

#include "platform/LogFileSystem.h"
#include "platform/UserFolders.h"

#include <functional>
#include <string>

namespace quellmoor::log {

// The folder the log lives in, ending in exactly one '/'. A copy of the program in a folder
// of the user's own, one they own and may write, logs beside itself; an installed one (under
// /usr or /opt, or in any folder the user does not own) logs to the per-user state folder
// $XDG_STATE_HOME/quellmoor/ (default ~/.local/state/quellmoor/). With neither HOME nor
// XDG_STATE_HOME (absolute) there is no such folder, and the result is empty: the log is then
// nowhere. The folder is not made here: the log makes it with its first entry.
std::string AppFolder(const platform::LogFileSystem& files, const platform::UserFolders& folders);

struct AppFolderInputs {
    std::string executableFolder;
    std::function<bool(const std::string&)> isOwnWritableFolder;
    std::string stateHome; // $XDG_STATE_HOME, possibly empty
    std::string home;      // $HOME, possibly empty
};
std::string appFolderFor(const AppFolderInputs& inputs);

// A folder path with exactly one trailing '/'.
std::string withOneTrailingSlash(const std::string& folder);

} // namespace quellmoor::log
