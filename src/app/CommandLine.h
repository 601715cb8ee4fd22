#pragma once

#include "platform/HostNames.h"
#include "sync/ServerTable.h"

#include <string>
#include <vector>

namespace quellmoor::app {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, ShowHistory, Invalid };

    Action action = Action::Run;
    bool syncOnly = false;
    bool dryRun = false;
    bool precise = false; // several queries, timed to narrow the offset to milliseconds
    std::vector<sync::ServerAddress> servers; // empty: the built-in table
    std::string error;
    std::string helpText;

    // The arguments in UTF-8, the program's name first; a server's international name is
    // checked in its ASCII form, as the system's own conversion gives it.
    static CommandLine parse(const std::vector<std::string>& arguments,
                             const platform::HostNames& hostNames);
    // The process's arguments as parse() takes them: a byte that starts no UTF-8 character
    // becomes U+FFFD, so that what is echoed of it is a character, and one the server check
    // refuses.
    static std::vector<std::string> argumentsOf(int argc, const char* const* argv);
};

// Exit codes of a command-line run.
namespace ExitCode {
inline constexpr int Synced = 0;
inline constexpr int NoUsableTime = 1;
inline constexpr int NotSet = 2;
inline constexpr int Usage = 64;
// Standard output could not be written; the outcome went to standard error instead.
inline constexpr int OutputFailed = 74;
// The window was asked for where there is no display to show it on.
inline constexpr int NoDisplay = 69;
// The program's window part is missing or cannot be loaded.
inline constexpr int WindowMissing = 70;
} // namespace ExitCode

} // namespace quellmoor::app
