#include "HistoryCommand.h"

#include "AppTexts.h"
#include "CommandLine.h"
#include "ConsoleOutput.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "log/AppFolder.h"
#include "log/HistorySummary.h"
#include "log/LogTexts.h"
#include "log/SyncHistory.h"
#include "platform/VisibleText.h"
#include "platform/linux/ProcessUserFolders.h"

#include <QTextStream>

namespace quellmoor::app {

QString HistoryCommand::historyPath(const platform::LogFileSystem& files) {
    const QString folder = base::fromUtf8(log::AppFolder(files, platform::ProcessUserFolders()));
    return folder.isEmpty() ? QString() : folder + base::fromUtf8(log::SyncHistory::FileName);
}

int HistoryCommand::print(platform::LogFileSystem& files, const QString& path) {
    if (path.isEmpty()) {
        QTextStream(stderr) << base::fromUtf8(log::LogTexts::NoFolder) << Qt::endl;
        return ExitCode::NoUsableTime;
    }
    const log::HistorySummary summary = log::HistorySummary::read(
        files, base::toUtf8(path),
        log::ReadingBounds::until(base::toUtcTime(QDateTime::currentDateTimeUtc())));
    if (summary.problem) {
        QTextStream(stderr) << platform::VisibleText::visible(base::fromUtf8(*summary.problem))
                            << Qt::endl;
        return ExitCode::NoUsableTime;
    }
    // The path comes from the environment: no character of it may act on the terminal.
    QString text;
    for (const QString& line : QStringList{QString(CommandLineTexts::HistoryFile).arg(path)} +
                                   base::qtTextList(summary.lines))
        text += platform::VisibleText::visible(line) + u'\n';
    return ConsoleOutput::writeOrReport(text) ? ExitCode::Synced : ExitCode::OutputFailed;
}

} // namespace quellmoor::app
