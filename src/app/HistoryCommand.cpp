/*
 * Finds the history file and prints its summary. The output is gathered whole and written in one
 * call after the history has been read, so a run that cannot read it puts its reason on standard
 * error and nothing on standard output.
 */
#include "HistoryCommand.h"

#include "AppTexts.h"
#include "CommandLine.h"
#include "ConsoleOutput.h"

#include "base/Placeholders.h"
#include "log/AppFolder.h"
#include "log/HistorySummary.h"
#include "log/LogTexts.h"
#include "log/SyncHistory.h"
#include "platform/VisibleTextUtf8.h"

#include <vector>

namespace quellmoor::app {

std::string HistoryCommand::historyPath(const platform::LogFileSystem& files,
                                        const platform::UserFolders& folders) {
    const std::string folder = log::AppFolder(files, folders);
    // The name is joined as it stands, so the folder must end in its separator. No folder gives an
    // empty path, which print() tests for.
    return folder.empty() ? std::string() : folder + std::string(log::SyncHistory::FileName);
}

int HistoryCommand::print(platform::LogFileSystem& files, const platform::Clock& clock,
                          const std::string& path) {
    if (path.empty()) {
        ConsoleOutput::errorLine(log::LogTexts::NoFolder);
        return ExitCode::NoUsableTime;
    }
    const base::UtcTime now = clock.utcNow().utc();
    const log::HistorySummary summary =
        log::HistorySummary::read(files, path, log::ReadingBounds::until(now));
    if (summary.problem) {
        ConsoleOutput::errorLine(platform::VisibleText::visible(*summary.problem));
        return ExitCode::NoUsableTime;
    }
    // The path comes from the environment: no character of it may act on the terminal.
    std::vector<std::string> lines{base::fillPlaceholders(CommandLineTexts::HistoryFile, path)};
    lines.insert(lines.end(), summary.lines.begin(), summary.lines.end());
    std::string text;
    // The line end is added after visible(), which therefore never sees it.
    for (const std::string& line : lines)
        text += platform::VisibleText::visible(line) + '\n';
    // Synced is the success code here, though no clock is set.
    return ConsoleOutput::writeOrReport(text) ? ExitCode::Synced : ExitCode::OutputFailed;
}

} // namespace quellmoor::app
