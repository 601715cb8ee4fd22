#pragma once

#include "platform/LogFileSystem.h"
#include "platform/PathStyle.h"
#include "platform/UserFolders.h"

#include <functional>
#include <string>
#include <vector>

namespace quellmoor::log {

// The folder the log lives in, ending in exactly one separator. A copy of the program in a
// folder of the user's own, one they own and may write, logs beside itself; an installed one
// (in one of the system's folders for installed programs, or in any folder the user does not
// own) logs to the per-user state folder: on Linux $XDG_STATE_HOME/quellmoor/ (default
// ~/.local/state/quellmoor/), on Windows the user's local application data's Quellmoor\.
// Without an absolute such folder the result is empty: the log is then nowhere. The folder is
// not made here: the log makes it with its first entry.
std::string AppFolder(const platform::LogFileSystem& files, const platform::UserFolders& folders);

struct AppFolderInputs {
    std::string executableFolder;
    std::function<bool(const std::string&)> isOwnWritableFolder;
    std::string stateHome; // $XDG_STATE_HOME or the local application data, possibly empty
    std::string home;      // $HOME, possibly empty; only Posix falls back to it
    std::vector<std::string> installedFolders{"/usr", "/opt"};
    platform::PathStyle style = platform::PathStyle::Posix;
};
std::string appFolderFor(const AppFolderInputs& inputs);

// A folder path with exactly one trailing '/'.
std::string withOneTrailingSlash(const std::string& folder);
// A folder path ending in a separator of the style: '/', or for Windows '\' unless it ends in
// either already.
std::string withTrailingSeparator(const std::string& folder, platform::PathStyle style);

} // namespace quellmoor::log
