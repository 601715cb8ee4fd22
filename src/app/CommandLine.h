#pragma once

#include "sync/ServerTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace quellmoor::app {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, ShowHistory, Invalid };

    Action action = Action::Run;
    bool syncOnly = false;
    bool dryRun = false;
    bool precise = false; // several queries, timed to narrow the offset to milliseconds
    std::vector<sync::ServerAddress> servers; // empty: the built-in table
    QString error;
    QString helpText;

    static CommandLine parse(const QStringList& arguments);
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
