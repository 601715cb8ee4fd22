#pragma once

#include "platform/Clock.h"
#include "platform/LogFileSystem.h"
#include "platform/UserFolders.h"

#include <string>

namespace quellmoor::app {

// --history: the summary of the clock's history and its drift on standard output, as the
// History window states them, for scripts.
namespace HistoryCommand {
// The history beside the log of this copy of the program; empty where the log has no folder.
std::string historyPath(const platform::LogFileSystem& files, const platform::UserFolders& folders);
// Prints the summary of the history at path; returns the exit code. Without a history to
// summarise (or an empty path, for no folder), the reason goes to standard error. The history
// is read in one pass and not held, however long it is.
int print(platform::LogFileSystem& files, const platform::Clock& clock, const std::string& path);
} // namespace HistoryCommand

} // namespace quellmoor::app
