#pragma once

#include <string_view>

namespace quellmoor::log {

// Every text the sync log itself reports. %1 is the log file's path.
namespace LogTexts {
inline constexpr std::string_view CannotWrite{"Cannot write to the log file %1: %2"};
inline constexpr std::string_view FolderNotCreated{"the folder %1 cannot be created: %2"};
inline constexpr std::string_view NotRegularFile{"it is %1, not a regular file"};
inline constexpr std::string_view SymbolicLink{"a symbolic link"};
inline constexpr std::string_view Folder{"a folder"};
inline constexpr std::string_view NamedPipe{"a named pipe"};
inline constexpr std::string_view Device{"a device"};
inline constexpr std::string_view Socket{"a socket"};
inline constexpr std::string_view NotRegularAtAll{"it is not a regular file"};
inline constexpr std::string_view NothingWritten{"the system took no more of the entry"};
inline constexpr std::string_view NotRemoved{"%1; the incomplete entry could not be removed: %2"};
inline constexpr std::string_view NoFolder{
    "No entry was written: the log has no folder, as HOME and XDG_STATE_HOME are unset"};
inline constexpr std::string_view NoLocation{
    "The log file has no location, because start-up did not finish; no entry was written"};
} // namespace LogTexts

// Every text of the clock's history: its file's failures, and the summary that the History
// window and --history show.
namespace HistoryTexts {
inline constexpr std::string_view CannotWrite{"Cannot write to the history file %1: %2"};
inline constexpr std::string_view CannotRead{"The history file %1 cannot be read: %2"};
inline constexpr std::string_view Missing{
    "There is no history yet: %1 does not exist. Every sync adds a line to it while Logging "
    "is on."};
inline constexpr std::string_view Empty{
    "The history %1 holds no syncs yet. Every sync adds a line to it while Logging is on."};
inline constexpr std::string_view NothingReadable{
    "No line of the history %1 could be read: it is damaged."};
// %1 syncs, %2 the first's time, %3 the last's, %4 read the time, %5 set the clock, %6 failed.
inline constexpr std::string_view Counts{
    "%1 syncs from %2 to %3 UTC: %4 read the time, %5 set the clock, %6 failed."};
inline constexpr std::string_view CountsOne{
    "%1 sync from %2 to %3 UTC: %4 read the time, %5 set the clock, %6 failed."};
inline constexpr std::string_view Gains{"gains"};
inline constexpr std::string_view Loses{"loses"};
// %1 gains or loses, %2 seconds a day, %3 ppm, %4 the uncertainty in seconds a day, %5 syncs.
inline constexpr std::string_view Drift{
    "Drift: the clock %1 %2 s a day (%3 ppm), within %4 s a day; fitted from %5 syncs."};
inline constexpr std::string_view TooFew{
    "Drift: too few syncs to tell. It takes a sync that set the clock followed by one that "
    "read the time."};
inline constexpr std::string_view OnlySteps{
    "Drift: too little to go on. Every span between syncs was a step: the clock moved more "
    "than any drift explains, or a reading is off by years."};
inline constexpr std::string_view TooShort{
    "Drift: too little to go on. The syncs span too short a time to tell the drift from "
    "their uncertainty."};
inline constexpr std::string_view StepsLeftOut{
    "%1 span(s) between syncs left out as steps: the clock moved more than drift explains."};
inline constexpr std::string_view Skipped{"%1 line(s) of the history could not be read and "
                                          "were skipped."};
// A sync's time in the window's date pattern; the summary writes its times the same way.
inline constexpr std::string_view TimeFormat{"yyyy-MM-dd HH:mm"};
} // namespace HistoryTexts

// Every text the log commands show or hand on.
namespace LogCommandTexts {
inline constexpr std::string_view NoLogFile{"This file does not exist"};
inline constexpr std::string_view ErrorTitle{"Error"};
inline constexpr std::string_view EditorNotStarted{"No text editor could be started: "};
} // namespace LogCommandTexts

} // namespace quellmoor::log
